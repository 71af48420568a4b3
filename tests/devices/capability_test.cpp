/*
 * Checks how WCapability reads a device's capability record: the defaults kept when the JSON omits
 * a field, the qualities text parsed into QualityModel pairs, the ethernet and memory-card tests
 * on comma lists, and capability pulled from a settings-reply fixture or a service reply. Each
 * check builds or decodes a record and compares its fields or derived lists.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/gateway_records.h"
#include "devices/w_capability.h"
#include "devices_test_support.h"

namespace norvale::devices {
namespace {

using camera::QualityModel;
using Qualities = std::vector<QualityModel>;

TEST(Capability, EmptyObjectKeepsTheInitialValues) {
  auto cap = cloud::recordFromJson<WCapability>(cloud::Json::object());
  ASSERT_TRUE(cap);
  EXPECT_TRUE(cap->mic);
  EXPECT_TRUE(cap->speaker);
  EXPECT_TRUE(cap->manualNightVersion);
  EXPECT_FALSE(cap->onvif);
  EXPECT_FALSE(cap->privateBase);
  EXPECT_FALSE(cap->ptz);
  EXPECT_TRUE(cap->qualitiesArr().empty());
  EXPECT_FALSE(cap->isEthernetCamera());
  EXPECT_FALSE(cap->supportTf());
}

TEST(Capability, QualityList) {
  struct Case {
    std::optional<std::string> text;
    Qualities list;
  };
  // Entries are comma-separated "index:name" pairs turned into {name, index}; blanks around parts
  // are trimmed, empty entries skipped, an entry without exactly one colon dropped and duplicates
  // kept, but a newline is not trimmed, so "1:HD\n" keeps it in the name.
  const std::vector<Case> cases{
      {std::nullopt, {}},
      {"", {}},
      {"2:SD,1:HD", {{"SD", "2"}, {"HD", "1"}}},
      {" 2 :\tSD ,1:HD", {{"SD", "2"}, {"HD", "1"}}},
      {"2:SD,,1:HD,", {{"SD", "2"}, {"HD", "1"}}},
      {"2SD,1:HD:x,0:FHD", {{"FHD", "0"}}},
      {":", {{"", ""}}},
      {":HD", {{"HD", ""}}},
      {"1:", {{"", "1"}}},
      {",,,", {}},
      {"1:HD,1:HD", {{"HD", "1"}, {"HD", "1"}}},
      {"1:HD\n", {{"HD\n", "1"}}},
      {"3:\xe3\x80\x80"
       "4K",
       {{"4K", "3"}}},  // an ideographic space is a blank too
  };
  for (const auto& c : cases) {
    WCapability cap;
    cap.qualities = c.text;
    EXPECT_EQ(cap.qualitiesArr(), c.list) << c.text.value_or("<none>");
  }
}

TEST(Capability, WiredNetworkAndMemoryCardTests) {
  WCapability cap;
  cap.networkConfig = "wifi,ethernet";
  cap.localStorageTypes = "nas,tf";
  EXPECT_TRUE(cap.isEthernetCamera());
  EXPECT_TRUE(cap.supportTf());
  // Entries must match exactly: "ETH" and "TF" pass neither test.
  cap.networkConfig = "ETH";
  cap.localStorageTypes = "TF";
  EXPECT_FALSE(cap.isEthernetCamera());
  EXPECT_FALSE(cap.supportTf());
}

TEST(Capability, ReadFromTheSettingsReply) {
  auto reply = testing::fixtureRecord<CamerasModel>("fetch_infos.json");
  ASSERT_TRUE(reply && reply->infos);
  ASSERT_EQ(reply->infos->size(), 2u);
  const auto& own = (*reply->infos)[0];
  EXPECT_EQ(own.did, "OWN1");
  ASSERT_TRUE(own.info);
  auto cap = capabilityOf(own.info.get());
  ASSERT_TRUE(cap);
  EXPECT_EQ(cap->ptz, "1");
  EXPECT_FALSE(cap->mic);
  EXPECT_TRUE(cap->speaker);
  EXPECT_TRUE(cap->siren);
  EXPECT_EQ(cap->qualitiesArr(), (Qualities{{"SD", "2"}, {"HD", "1"}, {"FHD", "0"}}));
  EXPECT_TRUE(cap->isEthernetCamera());
  EXPECT_TRUE(cap->supportTf());
  // The second device's info yields no capability, and a null info yields none either.
  EXPECT_FALSE(capabilityOf((*reply->infos)[1].info.get()));
  EXPECT_FALSE(capabilityOf(nullptr));

  // Only the fields present override the defaults: speaker 0 reads as false while mic keeps its
  // initial true.
  auto service = cloud::recordFromJson<CapabilityModel>(
      cloud::Json{{"capability", {{"speaker", 0}}}, {"deviceMode", "NVC100"}, {"vendorCode", "ZQC"}});
  ASSERT_TRUE(service && service->capability);
  EXPECT_FALSE(service->capability->speaker);
  EXPECT_TRUE(service->capability->mic);
  EXPECT_EQ(service->deviceMode, "NVC100");
}

}  // namespace
}  // namespace norvale::devices
