/*
 * Tests for CameraUtils: string and byte-count helpers, per-device type queries answered through
 * an injected DeviceTypeSource, and the product catalogue mapping mode codes and product types to
 * names, predicates and localised tips. It also covers network reachability read from route-table
 * files. Device and reachability tests install fakes through setDeviceTypeSource and
 * setReachabilityFactory and reset them to nullptr in TearDown. Catalogue tests walk every enum
 * value by index up to the count constants and pin exact tallies, so adding or reassigning a
 * product changes these numbers.
 */
#include "foundation/camera_utils.h"

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace norvale {
namespace {

// Stands in for the device list manager.
class FakeDevices final : public DeviceTypeSource {
 public:
  // The transparent comparator lets find take the string_view id without building a string. An id
  // mapped to nullopt and an id that is absent both answer nullopt.
  std::map<std::string, std::optional<DeviceModeType>, std::less<>> entries;
  std::optional<DeviceModeType> deviceType(std::string_view id) const override {
    auto it = entries.find(id);
    return it == entries.end() ? std::nullopt : it->second;
  }
};

class CameraUtilsDevices : public ::testing::Test {
 protected:
  void SetUp() override { CameraUtils::setDeviceTypeSource(devices_); }
  // Resetting the static source keeps later tests from querying this fixture's fake after it is
  // destroyed with the fixture.
  void TearDown() override { CameraUtils::setDeviceTypeSource(nullptr); }
  std::shared_ptr<FakeDevices> devices_ = std::make_shared<FakeDevices>();
};

TEST(CameraUtilsTest, IsEmptyStrKnowsNullButDoesNotTrim) {
  // Only nullopt, "" and the exact lowercase "null" count as empty; "NULL" and a single space do
  // not, so no case folding or trimming happens.
  EXPECT_TRUE(CameraUtils::isEmptyStr(std::nullopt));
  EXPECT_TRUE(CameraUtils::isEmptyStr(""));
  EXPECT_TRUE(CameraUtils::isEmptyStr("null"));
  EXPECT_FALSE(CameraUtils::isEmptyStr("NULL"));
  EXPECT_FALSE(CameraUtils::isEmptyStr(" "));
}

TEST(CameraUtilsTest, GetCountryCodePadsToFour) {
  // Codes shorter than four characters are left-padded with zeros ("86" becomes "0086"); longer
  // codes such as "12345" pass through unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "0000"}, {"1", "0001"}, {"86", "0086"}, {"852", "0852"}, {"1234", "1234"}, {"12345", "12345"},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(CameraUtils::getCountryCode(code), expected) << code;
}

TEST(CameraUtilsTest, ConverFormatsByteCounts) {
  // The value is divided by 1024 only while it is strictly above 1024, so exactly 1024 stays
  // "1024.00 B", 1025 becomes "1.00 KB" and 1536/1024 gives "1.50 KB". 1048576 (1024²) is
  // therefore "1024.00 KB", not "1.00 MB". Unparsable text counts as zero, negatives keep the B
  // unit, and two decimals are always printed. For 1e21, dividing by 1024⁵ gives about 888178.42,
  // so the result is "888178.42 PB".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1024", "1024.00 B"},
      {"1025", "1.00 KB"},
      {"1536", "1.50 KB"},
      {"1048576", "1024.00 KB"},
      {"abc", "0.00 B"},
      {"", "0.00 B"},
      {"0", "0.00 B"},
      {"-5", "-5.00 B"},
      {"1099511627776", "1024.00 GB"},
      {"1125899906842625", "1.00 PB"},
      // Past petabytes the unit stays PB instead of turning into "MB".
      {"1152921504606846976", "1024.00 PB"},
      {"1e21", "888178.42 PB"},
      // Not finite: counts as no number instead of dividing forever.
      {"inf", "0.00 B"},
      {"-inf", "0.00 B"},
      {"nan", "0.00 B"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(CameraUtils::conver(value), expected) << value;
}

TEST_F(CameraUtilsDevices, UnknownDeviceGetsTheDefaults) {
  // An id the source does not know gets the camera defaults: camera type, no battery, no wake-up,
  // support type 1 and the camera name.
  EXPECT_EQ(CameraUtils::getDeviceModeType("nobody"), DeviceModeType::camera);
  EXPECT_FALSE(CameraUtils::isBatteryType(std::string_view("nobody")));
  EXPECT_FALSE(CameraUtils::settingNeedWakeUp("nobody"));
  EXPECT_EQ(CameraUtils::getSupportDevType("nobody"), 1);
  EXPECT_EQ(CameraUtils::deviceTypeName(std::string_view("nobody")), CameraLocalizedString("Common_camera"));
}

TEST_F(CameraUtilsDevices, TypeQueriesByDevice) {
  struct Case {
    int64_t raw;
    bool battery, wake;
    int64_t support;
    std::string name_key;
  };
  // Raw types 3 to 6 are battery devices with support type 3, and only 4 and 5 need a wake-up
  // before settings. Types 5 and 6 are named as doorbells and 8 as a gateway, while 1, 2 and 8
  // report support type 1.
  const std::vector<Case> cases = {
      {1, false, false, 1, "Common_camera"},      {2, false, false, 1, "Common_camera"},
      {3, true, false, 3, "Common_camera"},       {4, true, true, 3, "Common_camera"},
      {5, true, true, 3, "common_doorbell"},      {6, true, false, 3, "common_doorbell"},
      {8, false, false, 1, "add_device_gateway"},
  };
  for (const auto& c : cases) {
    const auto type = deviceModeTypeFromRaw(c.raw);
    ASSERT_TRUE(type) << c.raw;
    // The same id is reassigned on each pass, so every query must read the current entry from the
    // source rather than a remembered type.
    devices_->entries["cam"] = type;
    EXPECT_EQ(CameraUtils::getDeviceModeType("cam"), *type);
    EXPECT_EQ(CameraUtils::isBatteryType(std::string_view("cam")), c.battery) << c.raw;
    EXPECT_EQ(CameraUtils::settingNeedWakeUp("cam"), c.wake) << c.raw;
    EXPECT_EQ(CameraUtils::getSupportDevType("cam"), c.support) << c.raw;
    EXPECT_EQ(CameraUtils::deviceTypeName(std::string_view("cam")), CameraLocalizedString(c.name_key))
        << c.raw;
  }
  // Raw values 0 and 7 have no DeviceModeType, so the valid raw values are not contiguous.
  EXPECT_FALSE(deviceModeTypeFromRaw(7));
  EXPECT_FALSE(deviceModeTypeFromRaw(0));
}

TEST(CameraUtilsTest, LanguageIsAlwaysEnglish) { EXPECT_EQ(CameraUtils::currentLanguage(), "en"); }

TEST(ProductCatalogTest, ModeCodesMapToProducts) {
  // A missing code, an unknown code and lowercase "nvc100" all map to the same product as
  // "NVC100".
  EXPECT_EQ(CameraUtils::deviceModeToProdName(std::nullopt), CameraUtils::deviceModeToProdName("NVC100"));
  EXPECT_EQ(CameraUtils::deviceModeToProdName("no such code"), CameraUtils::deviceModeToProdName("NVC100"));
  EXPECT_EQ(CameraUtils::deviceModeToProdName("nvc100"), CameraUtils::deviceModeToProdName("NVC100"));
  EXPECT_EQ(CameraUtils::deviceModeToProdNameString("NVD100"), "Video Doorbell");

  // Every option maps; exactly two reach the fallback product, and the
  // sharing groups have the sizes 2, 2 and 3.
  std::map<ProductNameType, int> uses;
  // Every DeviceModeOption round-trips through its raw string, and each option's product is
  // tallied. Exactly two options land on UnknownCamera, and three other products are each shared
  // by several options: 2, 2 and 3 of them.
  for (int i = 0; i < kDeviceModeOptionCount; ++i) {
    const auto option = static_cast<DeviceModeOption>(i);
    EXPECT_EQ(deviceModeOptionFromRaw(rawValue(option)), option);
    ++uses[CameraUtils::deviceModeToProdName(rawValue(option))];
  }
  EXPECT_EQ(uses[ProductNameType::UnknownCamera], 2);
  std::multiset<int> shared;
  for (const auto& [product, count] : uses)
    if (count > 1 && product != ProductNameType::UnknownCamera) shared.insert(count);
  EXPECT_EQ(shared, (std::multiset<int>{2, 2, 3}));
}

TEST(ProductCatalogTest, NamesRoundTripAndPredicatesHaveTheirSizes) {
  int no_trial = 0, no_soft_ap = 0, old_app = 0, doorbells = 0;
  std::map<DeviceModeType, int> modes;
  // Each product's name string parses back to the same product. The counters pin how many products
  // lack the trial cloud (1), lack soft-AP setup (6), pass the old-app check (2) and are named as
  // doorbells (2).
  for (int i = 0; i < kProductNameTypeCount; ++i) {
    const auto p = static_cast<ProductNameType>(i);
    EXPECT_EQ(productNameTypeFromRaw(ProductNameString(p)), p);
    no_trial += !CameraUtils::deviceSupportTrialCloud(p);
    no_soft_ap += !CameraUtils::supportSoftApConfiguration(p);
    old_app += CameraUtils::supportOldTessarinApp(p);
    doorbells += CameraUtils::deviceTypeName(p) == CameraLocalizedString("common_doorbell");
    ++modes[CameraUtils::deviceModeType(p)];
  }
  EXPECT_EQ(no_trial, 1);
  EXPECT_EQ(no_soft_ap, 6);
  EXPECT_EQ(old_app, 2);
  EXPECT_TRUE(CameraUtils::supportOldTessarinApp(ProductNameType::IndoorClassic));
  EXPECT_EQ(doorbells, 2);
  EXPECT_EQ(modes[DeviceModeType::stationBattery], 3);
  EXPECT_EQ(modes[DeviceModeType::wakeUpBattery], 2);
  EXPECT_EQ(modes[DeviceModeType::gateway], 1);
  EXPECT_EQ(modes[DeviceModeType::wakeUpDoorbell], 1);
  // Seven products have a non-camera mode (3 + 2 + 1 + 1), so every remaining product must report
  // the camera mode.
  EXPECT_EQ(modes[DeviceModeType::camera], kProductNameTypeCount - 7);
  EXPECT_FALSE(productNameTypeFromRaw("camera"));  // case-sensitive
}

TEST(ProductCatalogTest, CodeTestsRunInOrder) {
  using P = ProductNameType;
  // Codes are tested against fixed rules in order and the first match wins, which is why each code
  // lands on a single product; an empty code ends at IndoorC1.
  const std::vector<std::pair<std::string, P>> cases = {
      {"BSP9", P::BaseStationPro},
      {"BS1", P::BaseStation},
      {"DBW2", P::WiredDoorbell},
      {"DB1", P::VideoDoorbell},
      {"W9", P::WireFreeB1},
      {"M1", P::IndoorMini},
      {"M2", P::IndoorC1},
      {"", P::IndoorC1},
      // A prefix test catches the code before the equality test could.
      {"CHIME", P::IndoorC1},
  };
  for (const auto& [code, product] : cases)
    EXPECT_EQ(CameraUtils::stringToProdNameType(code), product) << code;
  // The literal "null" is rejected while other text such as "anything" is accepted.
  EXPECT_TRUE(CameraUtils::isValidProdName("anything"));
  EXPECT_FALSE(CameraUtils::isValidProdName("null"));
}

TEST(ProductCatalogTest, TipTextsAreLocalisedAndFilled) {
  using P = ProductNameType;
  // The power-on tip is the localised template with its "%@" placeholder filled by the product's
  // type name; the IndoorC1 check makes sure no placeholder is left unfilled.
  EXPECT_EQ(CameraUtils::confirmPowerOn(P::VideoDoorbell),
            fillTextPlaceholders(CameraLocalizedString("add_confirm_camera_power_on"),
                                 {CameraLocalizedString("common_doorbell")}));
  EXPECT_EQ(CameraUtils::confirmPowerOn(P::IndoorC1).find("%@"), std::string::npos);
  EXPECT_EQ(CameraUtils::startSuitBattery(P::VideoDoorbell), CameraLocalizedString("add_start_doorbell"));
  // Products without a start text get nullopt rather than an empty string.
  EXPECT_EQ(CameraUtils::startSuitBattery(P::IndoorC1), std::nullopt);
  // Numbered tips prefix the localised text with "1.".
  EXPECT_EQ(CameraUtils::notFlashTips1(P::SoloBattery),
            "1." + CameraLocalizedString("add_single_battery_not_pair"));
  EXPECT_EQ(CameraUtils::enterPairModeIndicatorExplain(P::IndoorC1).second,
            CameraLocalizedString("add_red_blue_LEDs"));
  // This explanation joins several localised parts, one of them set off by a blank line.
  const std::string explain = CameraUtils::zqNotFlashExplain(P::WireFreeB1);
  EXPECT_NE(explain.find(CameraLocalizedString("add_device_battery")), std::string::npos);
  EXPECT_NE(explain.find("\n\n" + CameraLocalizedString("add_battery_flashing_2")), std::string::npos);
  // No tip ever shows a raw key: every key they use is in the table.
  for (int i = 0; i < kProductNameTypeCount; ++i) {
    const auto p = static_cast<P>(i);
    // All fourteen tip functions run for every product, so a new product or tip key needs its
    // localised entry before this passes.
    for (const std::string& text :
         {CameraUtils::batteryPowerOn(p), CameraUtils::batteryPowerOnTips(p),
          CameraUtils::confirmPowerOnDetail(p), CameraUtils::checkFlashIndicatorExplain(p),
          CameraUtils::checkFlashPowerOn(p), CameraUtils::checkWireLEDIndicatorExplain(p),
          CameraUtils::enterPairModeIndicatorExplain(p).first, CameraUtils::gatewayEnterPair(p),
          CameraUtils::zqNotFlashExplain(p), CameraUtils::qrScanHeardTips(p),
          CameraUtils::qrNotHeardOrNotSee(p), CameraUtils::qrNotHeardOrNotSeeTitle(p),
          CameraUtils::powerAndCheckLEDFlash(p), CameraUtils::notFlashTips1(p)})
      EXPECT_EQ(text.find("add_"), std::string::npos) << text;
  }
}

// Route tables written the way the kernel prints them.
class ReachabilityTest : public ::testing::Test {
 protected:
  // Writes a file under the temporary directory, creating its parent directories first, so each
  // test builds its own fake proc and sys tree.
  void write(const std::string& relative, const std::string& text) {
    const auto path = dir_.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  void TearDown() override { CameraUtils::setReachabilityFactory(nullptr); }
  // The lambda captures the temporary root by value and builds a fresh RouteTableReachability
  // reading "proc" and "sys" under that root instead of the real ones.
  void useTables() {
    const auto root = dir_.path();
    CameraUtils::setReachabilityFactory(
        [root] { return std::make_unique<RouteTableReachability>(root / "proc", root / "sys"); });
  }
  test::TempDir dir_;
};

// The header row of the IPv4 table; data rows follow with tab-separated fields.
constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST_F(ReachabilityTest, DefaultRouteKinds) {
  struct Case {
    std::string routes, wwan_uevent;
    bool any, wwan, wired;
  };
  // A row with zero destination and mask and flags 0003 counts as a default route. A non-zero
  // destination, or flags without the up bit, does not. The route counts as WWAN only when the
  // interface's uevent file says DEVTYPE=wwan; otherwise it counts as Ethernet or Wi-Fi.
  const std::vector<Case> cases = {
      {"eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "", true, false, true},
      {"wwan0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "DEVTYPE=wwan\n", true, true,
       false},
      {"eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", "", false, false,
       false},  // no default
      {"eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", "", false, false, false},  // not up
      {"", "", false, false, false},
  };
  for (const auto& c : cases) {
    // Both files are rewritten and the factory reinstalled for each case, so every case reads only
    // its own tables.
    write("proc/net/route", kRouteHeader + c.routes);
    write("sys/class/net/wwan0/uevent", c.wwan_uevent);
    useTables();
    EXPECT_EQ(CameraUtils::isNetworkConnect(), c.any) << c.routes;
    EXPECT_EQ(CameraUtils::isReachableOnWWAN(), c.wwan) << c.routes;
    EXPECT_EQ(CameraUtils::isReachableOnEthernetOrWiFi(), c.wired) << c.routes;
  }
}

TEST_F(ReachabilityTest, Ipv6DefaultRouteCounts) {
  // The IPv4 table has only its header, so any default route must come from the IPv6 table.
  write("proc/net/route", kRouteHeader);
  // The first row is a ::/0 route on eth1 with flags 00000003 and makes the wired check true; the
  // second row, on lo, has a different flag set.
  write("proc/net/ipv6_route",
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fe800000000000000000000000000001 00000400 00000001 00000000 00000003     eth1\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n");
  useTables();
  EXPECT_TRUE(CameraUtils::isReachableOnEthernetOrWiFi());
  EXPECT_FALSE(CameraUtils::isReachableOnWWAN());
}

TEST_F(ReachabilityTest, NoMonitorOrUnreadableTablesMeanUnreachable) {
  // A factory returning an empty pointer, unreadable tables and a malformed row all make the
  // queries answer false rather than fail.
  CameraUtils::setReachabilityFactory([] { return std::unique_ptr<ReachabilityMonitor>(); });
  EXPECT_FALSE(CameraUtils::isNetworkConnect());
  useTables();  // nothing written: the tables cannot be read
  EXPECT_FALSE(CameraUtils::isNetworkConnect());
  // This row has "zz" in a hex field and fewer fields than the header, and must not be taken as a
  // default route.
  write("proc/net/route", std::string(kRouteHeader) + "eth0\t00000000\t0\tzz\t0\t0\t0\t00000000\n");
  EXPECT_FALSE(CameraUtils::isNetworkConnect());
}

}  // namespace
}  // namespace norvale
