/*
 * Converts the camera's raw Wi-Fi change code to OnlineSetResult, and reads a reply's code through
 * that conversion.
 */
#include "devices/gateway_records.h"

namespace norvale::devices {

// Only 0, 1, 2, 3 and 9 have a case, so codes 4 to 8, negatives and anything above 9 give no
// value.
std::optional<OnlineSetResult> onlineSetResultFromRaw(std::int64_t raw) {
  switch (raw) {
    case 0:
      return OnlineSetResult::NotDefine;
    case 1:
      return OnlineSetResult::Success;
    case 2:
      return OnlineSetResult::ErrorPassword;
    case 3:
      return OnlineSetResult::NoneSsid;
    case 9:
      return OnlineSetResult::OtherError;
    default:
      return std::nullopt;
  }
}

OnlineSetResult WlanOnlineResultModel::onlineSetResult() const {
  return onlineSetResultFromRaw(result.value_or(0)).value_or(OnlineSetResult::NotDefine);
}

}  // namespace norvale::devices
