/*
 * Maps the diagnosis connect type to and from its raw text through one table, so both directions
 * stay in step.
 */
#include "messages/diagnose_records.h"

#include "messages/raw_value_table.h"

namespace norvale::messages {
namespace {

// A new connect type needs a row here and a larger count.
constexpr RawTable<DiagnoseConnectType, 2> kConnectTypes{{
    {DiagnoseConnectType::http, "http"},
    {DiagnoseConnectType::websocket, "wss"},
}};

}  // namespace

std::optional<DiagnoseConnectType> diagnoseConnectTypeFromRaw(std::string_view raw) {
  return fromRaw(kConnectTypes, raw);
}
std::string_view rawValue(DiagnoseConnectType value) { return toRaw(kConnectTypes, value); }

}  // namespace norvale::messages
