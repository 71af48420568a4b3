/*
 * Works out what the message screens show for an alarm record: which picture or clip address,
 * whether the alarm counts as read, its kind and its formatted time. firstTagged picks an address
 * by walking the entries in order. coverImage and videoUrl then rewrite that address, but only
 * while AppVariable's loadAlertError flag is set, through delegated or appendingQueryItem.
 * alarmType asks the shared device list for the camera's type before it reads triggerSource.
 */
#include "messages/alarm_records.h"

#include <initializer_list>

#include "cloud/net_api.h"
#include "cloud/net_manager.h"
#include "devices/devices_manager.h"
#include "foundation/app_variable.h"
#include "foundation/date_helpers.h"

namespace norvale::messages {
namespace {

// The address with the object-store domain replaced by the delegate domain,
// as long as the rewrite flag is set.
std::string delegated(std::string url) {
  const cloud::NetAPI& api = cloud::NetAPI::shared();
  // An address without the original object-store domain comes back unchanged; otherwise
  // replacingOccurrences puts the delegate domain in its place.
  if (url.find(api.b2OriginalAPI()) == std::string::npos) return url;
  return cloud::replacingOccurrences(std::move(url), api.b2OriginalAPI(), api.b2DelegateAPI());
}

// A query item joins an existing query with "&" and starts one with "?"; a
// fragment stays last, so the item reaches the server.
std::string appendingQueryItem(std::string_view url, std::string_view item) {
  // The query marker is looked for only before '#', so a '?' in the fragment does not count:
  // "a/b#x?y" becomes "a/b?b2cdn=true#x?y".
  const std::size_t hash = url.find('#');
  const std::string_view head = url.substr(0, hash);
  std::string out(head);
  out += head.find('?') == std::string_view::npos ? '?' : '&';
  out += item;
  if (hash != std::string_view::npos) out += url.substr(hash);
  return out;
}

std::optional<std::string> firstTagged(const std::optional<std::vector<AlarmSummaryModel>>& entries,
                                       std::initializer_list<std::string_view> tags) {
  // Entry order decides, not tag order: an "original" entry ahead of a "thumbnail" entry wins.
  // Entries without tags are skipped. A matching entry with no url still ends the search and
  // yields none.
  if (!entries) return std::nullopt;
  for (const auto& entry : *entries) {
    if (!entry.tags) continue;
    for (std::string_view tag : tags)
      if (*entry.tags == tag) return entry.url;
  }
  return std::nullopt;
}

}  // namespace

std::optional<AlarmType> alarmTypeFromRaw(std::int64_t raw) {
  // Only codes 1, 2 and 4 name a kind; 0, 3 or any other value gives none.
  switch (raw) {
    case 1:
    case 2:
    case 4:
      return static_cast<AlarmType>(raw);
    default:
      return std::nullopt;
  }
}

bool AlarmModel::alarmHaveRead() const { return ats != "0" || haveRead; }

std::optional<std::string> AlarmModel::coverImage() const {
  auto url = firstTagged(images, {"thumbnail", "original"});
  // Without the flag the address is returned exactly as stored.
  if (url && AppVariable::sharedInstance().loadAlertError()) url = delegated(std::move(*url));
  return url;
}

std::optional<std::string> AlarmModel::videoUrl() const {
  auto url = firstTagged(avs, {"video"});
  if (!url || !AppVariable::sharedInstance().loadAlertError()) return url;
  // The segment test is a plain substring search for ".ts" anywhere in the address.
  if (url->find(".ts") != std::string::npos) return delegated(std::move(*url));
  return appendingQueryItem(*url, "b2cdn=true");
}

AlarmType AlarmModel::alarmType() const {
  // Without a device id there is no device lookup, and the kind is kind1.
  if (!did) return AlarmType::kind1;
  const auto type = devices::DevicesManager::sharedInstance().cameraInfomation(*did)->deviceType();
  if (type != DeviceModeType::stationDoorbell && type != DeviceModeType::wakeUpDoorbell)
    return AlarmType::kind1;
  // A missing triggerSource is read as 1; a code with no kind also falls back to kind1.
  return alarmTypeFromRaw(triggerSource.value_or(1)).value_or(AlarmType::kind1);
}

std::string AlarmModel::alertTime(std::string_view formatter) const {
  if (!ctime) return {};
  // If ctime does not parse with this pattern, or toDate gives nothing, the result is the empty
  // string.
  const auto seconds = toTimeStamp(*ctime, "yyyyMMddHHmmss");
  if (!seconds) return {};
  return toDate(*seconds, formatter).value_or(std::string());
}

}  // namespace norvale::messages
