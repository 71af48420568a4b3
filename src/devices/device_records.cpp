/*
 * Converts the text codes of account records to enumerations through small lookup tables, with
 * fixed defaults for absent or unknown text, and works out a device's data centre. sdcName digs
 * the name out of the JSON text in context, and sdcUrl maps that name to a URL through the
 * start-up configuration. subDevConfigsFor picks one child type's settings out of a summary's
 * prefixed keys.
 */
#include "devices/device_records.h"

#include <array>
#include <utility>

#include "cloud/net_api.h"
#include "cloud/start_up_model.h"
#include "devices/summary_records.h"
#include "foundation/app_variable.h"

namespace norvale::devices {
namespace {

// Linear search in table order, so the first pair with that text wins; text in no pair gives none,
// and the callers turn that into their default.
template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view raw) {
  for (const auto& [value, text] : table)
    if (text == raw) return value;
  return std::nullopt;
}

// A value missing from the table gives an empty view rather than none.
template <class E, std::size_t N>
std::string_view toRaw(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
  for (const auto& [v, text] : table)
    if (v == value) return text;
  return {};
}

constexpr std::array<std::pair<ConAcountType, std::string_view>, 3> kConAcountTypes{{
    {ConAcountType::Bound, "0"},
    {ConAcountType::Shared, "1"},
    {ConAcountType::ChildDevice, "2"},
}};
constexpr std::array<std::pair<ShareDeviceStatus, std::string_view>, 3> kShareStatuses{{
    {ShareDeviceStatus::Invalid, "0"},
    {ShareDeviceStatus::Valid, "1"},
    {ShareDeviceStatus::Disable, "2"},
}};
constexpr std::array<std::pair<InviteStatus, std::string_view>, 4> kInviteStatuses{{
    {InviteStatus::WaitingReceive, "0"},
    {InviteStatus::InviteSuccess, "1"},
    {InviteStatus::InviteExpired, "2"},
    {InviteStatus::InviteDeleted, "3"},
}};

// Only a top-level object with an object under "config" yields a record; any other shape gives
// none.
std::optional<SubDevConfigsModel> configOf(const cloud::Json& parsed) {
  if (!parsed.is_object()) return std::nullopt;
  auto config = parsed.find("config");
  if (config == parsed.end() || !config->is_object()) return std::nullopt;
  return cloud::recordFromJson<SubDevConfigsModel>(*config);
}

cloud::Json parseQuietly(std::string_view text) {
  // Turns off exceptions, so bad text gives a discarded value that callers test with is_discarded.
  return cloud::Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace

std::optional<ConAcountType> conAcountTypeFromRaw(std::string_view raw) {
  return fromRaw(kConAcountTypes, raw);
}
std::string_view rawValue(ConAcountType value) { return toRaw(kConAcountTypes, value); }
std::optional<ShareDeviceStatus> shareDeviceStatusFromRaw(std::string_view raw) {
  return fromRaw(kShareStatuses, raw);
}
std::string_view rawValue(ShareDeviceStatus value) { return toRaw(kShareStatuses, value); }
std::optional<InviteStatus> inviteStatusFromRaw(std::string_view raw) {
  return fromRaw(kInviteStatuses, raw);
}
std::string_view rawValue(InviteStatus value) { return toRaw(kInviteStatuses, value); }

ConAcountType ConDeviceModel::curConAcountType() const {
  // Absent conType reads as "0", which is Bound; unknown text such as "7" finds no pair and also
  // falls back to Bound.
  return conAcountTypeFromRaw(conType.value_or("0")).value_or(ConAcountType::Bound);
}

ShareDeviceStatus ConDeviceModel::shareDeviceConStatus() const {
  // Absent conStatus reads as "1", which is Valid; unknown text falls back to Valid too.
  return shareDeviceStatusFromRaw(conStatus.value_or("1")).value_or(ShareDeviceStatus::Valid);
}

InviteStatus senderStatus(const ShareSendReceiverModel& entry) {
  return inviteStatusFromRaw(entry.sendStatus.value_or("0")).value_or(InviteStatus::WaitingReceive);
}

std::optional<std::string> DevGeneralModel::sdcName() const {
  if (!context) return std::nullopt;
  // Read the text as JSON first, so escapes inside values keep their meaning.
  // Only a text that does not parse is taken as stored with every quotation
  // mark escaped, and unescaped once.
  cloud::Json parsed = parseQuietly(*context);
  // Example: the stored text {\"config\":{\"sdcName\":\"x\"}} fails to parse. Unescaping gives
  // {"config":{"sdcName":"x"}}, which parses and yields x.
  if (parsed.is_discarded()) {
    std::string unescaped;
    unescaped.reserve(context->size());
    for (std::size_t i = 0; i < context->size(); ++i) {
      const char c = (*context)[i];
      if (c == '\\' && i + 1 < context->size() && ((*context)[i + 1] == '"' || (*context)[i + 1] == '\\')) {
        unescaped.push_back((*context)[++i]);
        continue;
      }
      unescaped.push_back(c);
    }
    parsed = parseQuietly(unescaped);
    if (parsed.is_discarded()) return std::nullopt;
  }
  auto config = configOf(parsed);
  if (!config) return std::nullopt;
  return config->sdcName;
}

std::string DevGeneralModel::sdcUrl() const {
  // Falls back to the portal URL both when there is no start-up model and when dataCentreUrl finds
  // no URL for the name.
  if (auto startUp = AppVariable::sharedInstance().startUpModel())
    if (auto url = startUp->dataCentreUrl(sdcName())) return *url;
  return cloud::NetAPI::shared().sdcPortalUrl();
}

SubDevConfigsModel CameraSummaryModel::subDevConfigsFor(DeviceModeType childType) const {
  SubDevConfigsModel out;
  if (!subDevConfigs) return out;
  // Example: if childType's raw integer is 3, the prefix is "3.", so key "3.mode" is stored as
  // "mode". A key that is only "3." is skipped, because it must be longer than the prefix.
  const std::string prefix = std::to_string(rawValue(childType)) + ".";
  cloud::Json set = cloud::Json::object();
  for (const auto& [key, value] : *subDevConfigs)
    if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0)
      set[key.substr(prefix.size())] = value;
  cloud::fill(out, set);
  return out;
}

}  // namespace norvale::devices
