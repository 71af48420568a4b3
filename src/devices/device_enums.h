#pragma once
// The text enumerations the device-list records are read through. Each value
// has a fixed raw text; construction from text matches exactly (no trimming,
// no case folding, no numeric reading: "01" and " 1" match nothing).
#include <optional>
#include <string_view>

namespace norvale::devices {

// How a device relates to the account.
enum class ConAcountType { Bound, Shared, ChildDevice };
// The state of a share.
enum class ShareDeviceStatus { Invalid, Valid, Disable };
// The state of a sharing invitation as its sender sees it.
enum class InviteStatus { WaitingReceive, InviteSuccess, InviteExpired, InviteDeleted };

// Exact raw texts ("0", "1", ...): no trimming, no numeric reading.
std::optional<ConAcountType> conAcountTypeFromRaw(std::string_view raw);
std::string_view rawValue(ConAcountType value);
std::optional<ShareDeviceStatus> shareDeviceStatusFromRaw(std::string_view raw);
std::string_view rawValue(ShareDeviceStatus value);
std::optional<InviteStatus> inviteStatusFromRaw(std::string_view raw);
std::string_view rawValue(InviteStatus value);

}  // namespace norvale::devices
