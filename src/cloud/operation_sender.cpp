#include "cloud/operation_sender.h"

namespace norvale::cloud {

OrderedJson OperationSender::body(BodyForm form, const std::string& deviceId, OrderedJson data) {
  switch (form) {
    case BodyForm::deviceMeta:
      return BaseNetManager().basicParams(deviceId, std::move(data));
    case BodyForm::plain:
      return BaseNetManager().basicParams(std::move(data));
    case BodyForm::caller:
      break;
  }
  return data;
}

}  // namespace norvale::cloud
