/*
 * Maps push action codes to EMCAction in both directions through one table, and reads a
 * notification's action from its "type" member.
 */
#include "messages/push_payload.h"

#include "messages/raw_value_table.h"

namespace norvale::messages {
namespace {

// Each value has one code, so rawValue(EMC_NONE) gives "404".
constexpr RawTable<EMCAction, 9> kActions{{
    {EMCAction::EMC_WARN_CHARGE_FULL, "4020"},
    {EMCAction::EMC_WARN_POWER_LOW, "4025"},
    {EMCAction::EMC_WARN_TAMPER, "4030"},
    {EMCAction::EMC_ALERT, "5010"},
    {EMCAction::EMC_CAM_ROM, "1010"},
    {EMCAction::EMC_SYSTEM_MSG, "9010"},
    {EMCAction::EMC_KICK_OUT, "9020"},
    {EMCAction::EMC_CALL_OUT, "6010"},
    {EMCAction::EMC_NONE, "404"},
}};

}  // namespace

std::optional<EMCAction> emcActionFromRaw(std::string_view raw) { return fromRaw(kActions, raw); }
std::string_view rawValue(EMCAction value) { return toRaw(kActions, value); }

EMCAction ApnsModel::alertType() const {
  // A missing type and an unknown code, such as "4021", both end as EMC_NONE.
  if (!type) return EMCAction::EMC_NONE;
  return emcActionFromRaw(*type).value_or(EMCAction::EMC_NONE);
}

}  // namespace norvale::messages
