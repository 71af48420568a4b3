/*
 * Derives the display answers of a sharing invitation from its optional members. Each answer falls
 * back to a fixed value when its member is missing or holds unknown text.
 */
#include "messages/share_records.h"

#include "foundation/date_helpers.h"
#include "foundation/localization.h"
#include "messages/raw_value_table.h"

namespace norvale::messages {
namespace {

constexpr RawTable<ReceiveStatus, 3> kReceiveStatuses{{
    {ReceiveStatus::WaitingReceive, "0"},
    {ReceiveStatus::ReceiveSuccess, "1"},
    {ReceiveStatus::Invalid, "2"},
}};

}  // namespace

std::optional<ReceiveStatus> receiveStatusFromRaw(std::string_view raw) {
  return fromRaw(kReceiveStatuses, raw);
}

std::optional<std::string> inviteTime(const ShareSendReceiverModel& invite) {
  if (!invite.createTs) return std::nullopt;
  return milliStampToDate(*invite.createTs, "yyyy.MM.dd HH:mm");
}

ReceiveStatus receiveStatus(const ShareSendReceiverModel& invite) {
  if (!invite.rcvStatus) return ReceiveStatus::Invalid;
  // For example, "3" names no status and gives Invalid.
  return receiveStatusFromRaw(*invite.rcvStatus).value_or(ReceiveStatus::Invalid);
}

bool isShareActivate(const ShareSendReceiverModel& invite) {
  // A missing optStatus counts as active; "0" counts as inactive.
  return !invite.optStatus || *invite.optStatus == "1";
}

cloud::LoginType receiverUserAccountType(const ShareSendReceiverModel& invite) {
  // Comparing an optional with text is false when the member is missing, so a missing receiverType
  // falls through to apple.
  if (invite.receiverType == "email") return cloud::LoginType::email;
  if (invite.receiverType == "phone") return cloud::LoginType::moblie;
  return cloud::LoginType::apple;
}

std::string inviteTitle(const ShareSendReceiverModel& invite) {
  const std::string name = invite.receiverName.value_or(std::string());
  std::string label;
  // receiverType decides first; the name's first letter is tried only for other kinds, and the
  // check is case-sensitive ("a" matches nothing).
  if (invite.receiverType == "email")
    label = CameraLocalizedString("login_email");
  else if (invite.receiverType == "phone")
    label = CameraLocalizedString("me_bound_number");
  else if (name.starts_with('A'))
    label = CameraLocalizedString("set_share_apple_id");
  else if (name.starts_with('G'))
    label = CameraLocalizedString("set_share_google_id");
  // With no label the title still starts with ": "; for example, the name "Bob" of an unknown kind
  // gives ": Bob".
  return label + ": " + name;
}

}  // namespace norvale::messages
