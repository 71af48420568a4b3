/*
 * Converts the raw service codes of bind and gateway replies to their enumerations, falling back
 * to a fixed value when a code is missing or unknown.
 */
#include "messages/setup_records.h"

#include "messages/raw_value_table.h"

namespace norvale::messages {
namespace {

constexpr RawTable<GatewayConnectStatus, 5> kGatewayStatuses{{
    {GatewayConnectStatus::Succuss, "0"},
    {GatewayConnectStatus::AnalysisFail, "1"},
    {GatewayConnectStatus::ConfigFail, "2"},
    {GatewayConnectStatus::PasswordError, "3"},
    {GatewayConnectStatus::TokenError, "4"},
}};

}  // namespace

std::optional<BindStatus> bindStatusFromRaw(std::int64_t raw) {
  switch (raw) {
    case 0:
    case 1:
    case 7:
      // The cast is valid because 0, 1 and 7 are exactly the enumerators' values.
      return static_cast<BindStatus>(raw);
    default:
      return std::nullopt;
  }
}

BindStatus bindStatus(const account::DeviceBindStatus& reply) {
  // For example, retCode 3 names no status and gives Binding, as does a missing retCode read as 1.
  return bindStatusFromRaw(reply.retCode.value_or(1)).value_or(BindStatus::Binding);
}

std::optional<std::string> username(const account::DeviceBindStatus& reply) {
  // None when the reply has no oriAccount, or when that account has no username.
  return reply.oriAccount ? reply.oriAccount->username : std::nullopt;
}

std::optional<GatewayConnectStatus> gatewayConnectStatusFromRaw(std::string_view raw) {
  return fromRaw(kGatewayStatuses, raw);
}

GatewayConnectStatus GatewaySetWiFiModel::configStatus() const {
  // Matching is exact, so "5" or "02" also end as ConfigFail.
  return gatewayConnectStatusFromRaw(code.value_or("2")).value_or(GatewayConnectStatus::ConfigFail);
}

}  // namespace norvale::messages
