#pragma once
// The derived answers of a sharing invitation (account::ShareSendReceiverModel,
// carried in every device list and in the account client's sharing replies):
// its display time, receive and send states, whether the share is active, the
// receiver's account kind and the invitation's title. Each reads the record
// only, at each call. Any thread.
#include <optional>
#include <string>
#include <string_view>

#include "account/device_list_models.h"
#include "cloud/login_type.h"
#include "devices/device_enums.h"
#include "devices/group_records.h"

namespace norvale::messages {

using account::ShareSendReceiverModel;

enum class ReceiveStatus { WaitingReceive, ReceiveSuccess, Invalid };
// Exactly "0", "1" or "2"; none otherwise.
std::optional<ReceiveStatus> receiveStatusFromRaw(std::string_view raw);

// `createTs` (milliseconds) as local "yyyy.MM.dd HH:mm", the part below a
// second dropped; none when it is missing or not a number.
std::optional<std::string> inviteTime(const ShareSendReceiverModel& invite);
// Invalid when `rcvStatus` is missing or unknown.
ReceiveStatus receiveStatus(const ShareSendReceiverModel& invite);
// `sendStatus` ("0" when missing); WaitingReceive when unknown.
using devices::senderStatus;
// True unless `optStatus` is present and other than "1".
bool isShareActivate(const ShareSendReceiverModel& invite);
// "email" and "phone" name their kinds; anything else, or nothing, is apple.
cloud::LoginType receiverUserAccountType(const ShareSendReceiverModel& invite);
// The localised label of the receiver's kind (by `receiverType`, else by the
// receiver name's first letter "A" or "G"; empty otherwise), ": ", the name.
std::string inviteTitle(const ShareSendReceiverModel& invite);

}  // namespace norvale::messages
