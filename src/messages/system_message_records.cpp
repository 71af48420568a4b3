/*
 * Reads a system message's derived answers from the first entries of its image and action lists,
 * and maps action links and opening modes through exact-text tables in both directions.
 */
#include "messages/system_message_records.h"

#include "foundation/date_helpers.h"
#include "messages/raw_value_table.h"

namespace norvale::messages {
namespace {

// Matching is case-sensitive, so "Web" matches no row and popAction gives None.
constexpr RawTable<PopActionEnum, 3> kPopActions{{
    {PopActionEnum::Web, "web"},
    {PopActionEnum::InApp, "app"},
    {PopActionEnum::None, "none"},
}};

constexpr RawTable<MessagePushAction, 5> kPushActions{{
    {MessagePushAction::PurchaseCloudStorage, "app://purchaseCloudStorage"},
    {MessagePushAction::AboutCloudStorage, "app://aboutCloudStorage"},
    {MessagePushAction::SystemMessage, "app://systemMessage"},
    {MessagePushAction::MallHome, "app://mallHome"},
    {MessagePushAction::CloudStorageHome, "app://cloudStorageHome"},
}};

// Null for both a missing and an empty list, so each caller needs a single check.
const SystemImageModel* first(const std::optional<std::vector<SystemImageModel>>& list) {
  return list && !list->empty() ? &list->front() : nullptr;
}

}  // namespace

std::optional<PopActionEnum> popActionFromRaw(std::string_view raw) { return fromRaw(kPopActions, raw); }
std::string_view rawValue(PopActionEnum value) { return toRaw(kPopActions, value); }
std::optional<MessagePushAction> messagePushActionFromRaw(std::string_view raw) {
  return fromRaw(kPushActions, raw);
}
std::string_view rawValue(MessagePushAction value) { return toRaw(kPushActions, value); }

std::optional<std::string> SystemMsgModel::detailImageUrl() const {
  // Later entries are never read; none when the first entry has no url.
  const SystemImageModel* entry = first(images);
  return entry ? entry->url : std::nullopt;
}

// actionUrl and popAction read the same first action entry: its url gives the target and its tags
// give the opening mode.
std::optional<MessagePushAction> SystemMsgModel::actionUrl() const {
  const SystemImageModel* entry = first(acts);
  if (!entry || !entry->url) return std::nullopt;
  return messagePushActionFromRaw(*entry->url);
}

PopActionEnum SystemMsgModel::popAction() const {
  const SystemImageModel* entry = first(acts);
  if (!entry || !entry->tags) return PopActionEnum::None;
  return popActionFromRaw(*entry->tags).value_or(PopActionEnum::None);
}

std::optional<std::string> SystemMsgModel::createDate() const {
  // `cts` is text; milliStampToDate turns it into the display date.
  if (!cts) return std::nullopt;
  return milliStampToDate(*cts, "yyyy.MM.dd HH:mm");
}

}  // namespace norvale::messages
