/*
 * Supplies the two per-row pieces the send templates need: the request body shaped by the row's
 * body form, and the path chosen at the moment of the call.
 */
#include "cloud/operation_sender.h"

#include "foundation/app_constants.h"
#include "foundation/defaults_access.h"

namespace norvale::cloud {

// The caller form breaks out to the final return, so data passes through unchanged; the none form
// discards it for an empty JSON value.
OrderedJson OperationSender::body(BodyForm form, const std::string& deviceId, OrderedJson data) {
  switch (form) {
    case BodyForm::deviceMeta:
      return BaseNetManager().basicParams(deviceId, std::move(data));
    case BodyForm::plain:
      return BaseNetManager().basicParams(std::move(data));
    case BodyForm::caller:
      break;
    case BodyForm::none:
      return OrderedJson();
  }
  return data;
}

std::string OperationSender::path(const CloudOperation& row, const std::string& deviceId) {
  std::string_view path = row.path;
  // The stored login type is read on every call, so changing it affects the very next send.
  if (!row.regionPath.empty() && isChinaRegion(defaultsAccess()->stringForKey(kLoginTypeIsNorvaleCNKey)))
    path = row.regionPath;
  return row.devicePath ? apiAdapterPath(deviceId, path) : std::string(path);
}

}  // namespace norvale::cloud
