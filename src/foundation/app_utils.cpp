/*
 * Answers the identity facts every cloud request carries, plus a few helpers around them, using
 * two seams that higher layers install at run time: the signed-in session and a function that
 * gives the marketed country codes. Both seams live in one process-wide Seams record behind a
 * single mutex. Readers copy a seam out under the lock and use it after releasing it.
 * appCountryCode tries the session's account region first, then the default locale's region if it
 * appears in the market list or the built-in one. Topic names map to the enum by position in
 * kTopicNames.
 */
#include "foundation/app_utils.h"

#include <mutex>

#include <unicode/locid.h>

#include "foundation/app_constants.h"
#include "foundation/camera_utils.h"
#include "foundation/defaults_access.h"

namespace norvale {
namespace {

constexpr std::array<std::string_view, 20> kTopicNames = {
    "StorNoSale",        "StorExpiredTrial", "StorExpiredPay",     "StorInUsePay",   "StorInUseTrial",
    "StorNoSaleBattery", "StorInUseBattery", "StorExpiredBattery", "StorCancel",     "StorCancelBattery",
    "Notices",           "Marketing",        "DevNotOutdoor",      "DevNotDoorbell", "DevNotInDoor",
    "DevNotBattery",     "DevHasOutdoor",    "DevHasDoorbell",     "DevHasInDoor",   "DevHasBattery",
};

constexpr std::string_view kBuiltInMarketCountries = "US,GB,DE,FR,IT,ES,JP,CN";

struct Seams {
  std::mutex mutex;
  std::shared_ptr<const SessionInfo> session;
  std::function<std::optional<std::string>()> market;
};

Seams& seams() {
  // Allocated once and never deleted, so a call made while statics are being destroyed at exit
  // still finds it.
  static auto* s = new Seams();
  return *s;
}

std::shared_ptr<const SessionInfo> session() {
  std::lock_guard lock(seams().mutex);
  return seams().session;
}

std::optional<std::string> marketCountryCodes() {
  // The function is copied out under the lock and called after the lock is released, so a source
  // that itself installs a seam cannot deadlock, and a slow source does not hold up other readers.
  std::function<std::optional<std::string>()> source;
  {
    std::lock_guard lock(seams().mutex);
    source = seams().market;
  }
  return source ? source() : std::nullopt;
}

// With no session or no user name the key ends in a bare dash: prefix "P" with user "u1" gives
// "P-u1", and no user gives "P-".
std::string perUserKey(std::string_view prefix) {
  const auto current = session();
  std::optional<std::string> user = current ? current->curUsername() : std::nullopt;
  return std::string(prefix) + "-" + user.value_or("");
}

}  // namespace

// Indexes by the enum's numeric value, so kTopicNames must list the names in the enumerators'
// order.
std::string_view rawValue(SubscribeTopicName topic) { return kTopicNames[static_cast<size_t>(topic)]; }

std::optional<SubscribeTopicName> subscribeTopicFromRaw(std::string_view raw) {
  for (size_t i = 0; i < kTopicNames.size(); ++i)
    if (kTopicNames[i] == raw) return static_cast<SubscribeTopicName>(i);
  return std::nullopt;
}

const std::array<SubscribeTopicName, 17>& allValues() {
  using T = SubscribeTopicName;
  static constexpr std::array<T, 17> kAll = {
      T::StorNoSale,        T::StorExpiredTrial, T::StorExpiredPay,     T::StorInUsePay,  T::StorInUseTrial,
      T::StorNoSaleBattery, T::StorInUseBattery, T::StorExpiredBattery, T::Notices,       T::DevNotOutdoor,
      T::DevNotDoorbell,    T::DevNotInDoor,     T::DevNotBattery,      T::DevHasOutdoor, T::DevHasDoorbell,
      T::DevHasInDoor,      T::DevHasBattery,
  };
  return kAll;
}

void AppUtils::setSessionInfo(std::shared_ptr<const SessionInfo> info) {
  std::lock_guard lock(seams().mutex);
  seams().session = std::move(info);
}

void AppUtils::setMarketCountryCodesSource(std::function<std::optional<std::string>()> source) {
  std::lock_guard lock(seams().mutex);
  seams().market = std::move(source);
}

bool AppUtils::hasMarketCountryCodesSource() {
  std::lock_guard lock(seams().mutex);
  return static_cast<bool>(seams().market);
}

std::string AppUtils::appVendorCode() {
  return defaultsAccess()->stringForKey(kLoginTypeIsNorvaleCNKey) == "yes" ? "ZQY" : "ZQC";
}

std::string AppUtils::appCountryCode() {
  // A session region that is missing, empty or the text "null" counts as absent, as isEmptyStr
  // decides, and the lookup moves on to the locale.
  if (const auto current = session(); current && current->isLogin()) {
    const auto region = current->accountRegion();
    if (!CameraUtils::isEmptyStr(region ? std::optional<std::string_view>(*region) : std::nullopt))
      return *region;
  }
  // Region matching is a substring search: with no market source installed and a locale region of
  // "DE", the built-in list yields "DE", while a region such as "BR" found nowhere falls through
  // to "O1".
  const std::string countries = marketCountryCodes().value_or(std::string(kBuiltInMarketCountries));
  const std::string region = icu::Locale::getDefault().getCountry();
  if (!region.empty() && countries.find(region) != std::string::npos) return region;
  return "O1";
}

std::string AppUtils::jsonString(const nlohmann::ordered_json& dictionary) {
  if (!dictionary.is_object() && !dictionary.is_array()) return {};
  std::string text;
  try {
    // dump() throws on text that is not valid UTF-8, and that case returns the empty text instead
    // of letting the exception out.
    text = dictionary.dump();
  } catch (const nlohmann::json::exception&) {
    return {};
  }
  // A "/" can only stand inside a string, so escaping every one is exact.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '/') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

void AppUtils::subscribeTopic(SubscribeTopicName) {}
void AppUtils::unSubscribeTopic(SubscribeTopicName) {}

std::string AppUtils::isHaveNewMallURLUserDefaultsKey() { return perUserKey(HaveNewMallURL); }
std::string AppUtils::isHaveNewCloudURLUserDefaultsKey() { return perUserKey(HaveNewCloudURL); }

}  // namespace norvale
