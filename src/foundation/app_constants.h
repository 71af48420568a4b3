#pragma once
// Application-wide constants: the application name sent to the cloud, the
// device-type ids of cloud-storage offers, the sale region and the names of
// notifications and interface events. Read-only; safe from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvale {

// The region switch in the user defaults: the text "yes" for a China-region
// account chosen at sign-in.
inline constexpr std::string_view kLoginTypeIsNorvaleCNKey = "loginTypeIsNorvaleCN";

inline constexpr std::string_view kAppkey = "310482157";
inline constexpr std::string_view kAppSecret = "5e0c8a41f9b27d36a1c4e8f07b2d9a63";

inline constexpr int64_t IPCSupportDevType = 1;      // cameras that are not battery cameras
inline constexpr int64_t BatterySupportDevType = 3;  // battery cameras
inline constexpr int64_t CloudSaleRegion = 1;
inline constexpr int64_t BoundBatteryCountMaxNumber = 4;

inline constexpr std::string_view DefaultLanDiscoVendorCodes = "ZQC, ZQY, NVL, NVX";

// Whether the region switch, read as text, marks a China-region sign-in:
// exactly "yes".
bool isChinaRegion(const std::optional<std::string>& regionSwitch);

// The application name of the request meta block: "norvale_cn" for a
// China-region switch, "norvale" otherwise. It follows the switch through the
// run rather than keeping its first value: the sign-in window builds a body
// before anyone signs in, and a first China-region sign-in must name the
// China app while it reaches the China data centre.
std::string AppName(const std::optional<std::string>& regionSwitch);

inline constexpr std::string_view FetchDeviceList = "FetchDeviceList";
inline constexpr std::string_view HaveNewMallURL = "HaveNewMallURL";
inline constexpr std::string_view HaveNewCloudURL = "HaveNewCloudURL";

// Notification and interface-event names; each value is its own name.
inline constexpr std::string_view RefreshCloudOrders = "RefreshCloudOrders";
inline constexpr std::string_view RefreshCloudOrdersTable = "RefreshCloudOrdersTable";
inline constexpr std::string_view RefreshUpgradingCameras = "RefreshUpgradingCameras";
inline constexpr std::string_view ShowSystemMessageDot = "ShowSystemMessageDot";
inline constexpr std::string_view HideSystemMessageDot = "HideSystemMessageDot";
inline constexpr std::string_view RefreshHomeDeviceList = "RefreshHomeDeviceList";
inline constexpr std::string_view CentralRemoteNotification = "CentralRemoteNotification";
inline constexpr std::string_view RefreshLocalVideos = "RefreshLocalVideos";
inline constexpr std::string_view ShowCloudStorageBuyTips = "ShowCloudStorageBuyTips";
inline constexpr std::string_view ShowCloudStorageTabDot = "ShowCloudStorageTabDot";
inline constexpr std::string_view HideCloudStorageTabDot = "HideCloudStorageTabDot";
inline constexpr std::string_view ShowAcceptShareNotification = "ShowAcceptShareNotification";
inline constexpr std::string_view ShowAlertMessageDot = "ShowAlertMessageDot";
inline constexpr std::string_view HideAlertMessageDot = "HideAlertMessageDot";
inline constexpr std::string_view PushToTrailOrder = "PushToTrailOrder";
inline constexpr std::string_view DisconnectBatterySingle = "DisconnectBatterySingle";
inline constexpr std::string_view ShowMergeAccountDot = "ShowMergeAccountDot";
inline constexpr std::string_view CheckMeTabBarDot = "CheckMeTabBarDot";
inline constexpr std::string_view LaunchHomeShowCompleteAccount = "LaunchHomeShowCompleteAccount";
inline constexpr std::string_view CelularAlertTips = "CelularAlertTips";
inline constexpr std::string_view MotionAlertEnable = "MotionAlertEnable";
inline constexpr std::string_view SystemMsgEnable = "SystemMsgEnable";
inline constexpr std::string_view MarketMsgEnable = "MarketMsgEnable";
inline constexpr std::string_view SPTMallURL = "SPTMallURL";
inline constexpr std::string_view CloudURL = "CloudURL";
inline constexpr std::string_view RefreshShareAccountList = "RefreshShareAccountList";
inline constexpr std::string_view RefreshAlertViewController = "RefreshAlertViewController";

}  // namespace norvale
