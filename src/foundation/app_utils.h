#pragma once
// Who is asking the cloud: the vendor and country codes of every request, the
// JSON text that request signing hashes, the subscription topics and two
// per-user defaults keys. Static operations, no state of their own; they read
// the defaults store, the installed session info and market-country source.
// Safe from any thread; never throw.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/session_info.h"

namespace norvale {

enum class SubscribeTopicName {
  StorNoSale,
  StorExpiredTrial,
  StorExpiredPay,
  StorInUsePay,
  StorInUseTrial,
  StorNoSaleBattery,
  StorInUseBattery,
  StorExpiredBattery,
  StorCancel,
  StorCancelBattery,
  Notices,
  Marketing,
  DevNotOutdoor,
  DevNotDoorbell,
  DevNotInDoor,
  DevNotBattery,
  DevHasOutdoor,
  DevHasDoorbell,
  DevHasInDoor,
  DevHasBattery,
};

// The case name; a topic from any other text is none (case-sensitive).
std::string_view rawValue(SubscribeTopicName topic);
std::optional<SubscribeTopicName> subscribeTopicFromRaw(std::string_view raw);
// Every topic but StorCancel, StorCancelBattery and Marketing, in order.
const std::array<SubscribeTopicName, 17>& allValues();

class AppUtils {
 public:
  AppUtils() = delete;

  // Seams installed by higher layers; null restores "nobody signed in" and
  // "no start-up record". The market source answers the start-up record's
  // comma-separated marketed country codes, none when any link is missing.
  static void setSessionInfo(std::shared_ptr<const SessionInfo> session);
  static void setMarketCountryCodesSource(std::function<std::optional<std::string>()> source);
  // Whether a market source is installed.
  static bool hasMarketCountryCodesSource();

  // "ZQY" when the region switch holds the text "yes", else "ZQC".
  static std::string appVendorCode();
  // The signed-in account's region, else the locale's region when marketed,
  // else "O1".
  static std::string appCountryCode();
  // Compact JSON in the value's own member order, "/" written as "\/"; the
  // empty text when it cannot be written (invalid UTF-8, not an object or array).
  static std::string jsonString(const nlohmann::ordered_json& dictionary);
  // Subscriptions do nothing in this client.
  static void subscribeTopic(SubscribeTopicName topic);
  static void unSubscribeTopic(SubscribeTopicName topic);
  // "HaveNewMallURL-" / "HaveNewCloudURL-" followed by the user name.
  static std::string isHaveNewMallURLUserDefaultsKey();
  static std::string isHaveNewCloudURLUserDefaultsKey();
};

}  // namespace norvale
