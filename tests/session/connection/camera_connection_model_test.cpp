/*
 * Checks CameraConnectionModel on its own: when getPlayUrlWithQualityNum answers at once from the
 * stored URL and when it keeps the callback for later. It also checks how disConnect idles the
 * record and stops an attached KRGetPlayUrlManager. The second test builds a real resolver over a
 * stub PlayUrlSource whose only answer comes from getP2PserverStart.
 */
#include "session/connection/camera_connection_model.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "session/connection/kr_get_play_url_manager.h"

namespace norvale::session {
namespace {

TEST(ConnectionRecord, PlayUrlCallbacksFollowQualityAndStatus) {
  CameraConnectionModel record("CAM");
  // A new record starts at status 0.
  EXPECT_EQ(record.status(), 0);
  record.setPlayUrl("rtsp://a/live/1");
  record.setCurrentQuality("2");
  int calls = 0;
  std::string got;
  auto success = [&](const std::string& url) {
    ++calls;
    got = url;
  };

  record.setStatus(CameraConnectionModel::kConnected);
  // Connected with the quality already current, success runs at once with the stored URL and
  // nothing is kept.
  record.getPlayUrlWithQualityNum("2", success, [] {});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, "rtsp://a/live/1");
  // A null success with the same quality leaves no stored callback.
  record.getPlayUrlWithQualityNum("2", nullptr, [] {});
  EXPECT_FALSE(record.resultSuccess()) << "nothing stored for the same quality when connected";

  // While connecting, the callback is stored for later and not called.
  record.setStatus(CameraConnectionModel::kConnecting);
  record.getPlayUrlWithQualityNum("2", success, [] {});
  EXPECT_TRUE(record.resultSuccess());
  EXPECT_EQ(calls, 1);

  // cleanBlock drops the stored callback before the idle case.
  record.cleanBlock();
  record.setStatus(CameraConnectionModel::kIdle);
  record.getPlayUrlWithQualityNum("1", success, [] {});
  EXPECT_EQ(record.currentQuality(), "1") << "a new quality is kept whatever the status";
  EXPECT_FALSE(record.resultSuccess());
  // Connected but asked for a new quality, the record stores the callback instead of answering.
  record.setStatus(CameraConnectionModel::kConnected);
  record.getPlayUrlWithQualityNum("3", success, [] {});
  EXPECT_TRUE(record.resultSuccess());
  EXPECT_EQ(calls, 1) << "a quality change does not answer at once";
}

TEST(ConnectionRecord, DisconnectIdlesTheRecordAndResetsItsResolver) {
  CameraConnectionModel record("CAM");
  record.setStatus(CameraConnectionModel::kConnected);
  // Without a resolver, disConnect only sets the record to idle.
  record.disConnect();
  EXPECT_EQ(record.status(), CameraConnectionModel::kIdle);

  // Every lookup except getP2PserverStart answers none, and that one answers a relay server and
  // URL at once, which leaves the resolver holding its P2P helper.
  struct Source : PlayUrlSource {
    std::int64_t cameraIsOnline(const std::string&) override { return 2; }
    Text getDefaultCameraReslutionNum(const std::string&) override { return std::string("1"); }
    Text getCameraWanIP(const std::string&) override { return std::nullopt; }
    std::string appWanIp() override { return ""; }
    Text getCameraLocalDirectProbeUrl(const std::string&) override { return std::nullopt; }
    Text getCameraAccessKey(const std::string&) override { return std::nullopt; }
    Text getCameraLocalNetwork(const std::string&) override { return std::nullopt; }
    Text cameraIsSupportUPNP(const std::string&) override { return std::nullopt; }
    Text getP2PServerUrl(const std::string&) override { return std::nullopt; }
    void getLocalPlayUrl(const std::string&, const std::string&, AddressComplete) override {}
    void getUPNPPlayUrl(const std::string&, const std::string&, AddressComplete) override {}
    void getP2PserverStart(const std::string&, const std::string&, ServerComplete c) override {
      c(std::string("relay"), std::string("rtsp://r/live/1"), std::nullopt);
    }
  };
  platform::MainQueue queue{std::make_shared<platform::ManualClock>()};
  // The executor passed last runs each task at once on the calling thread.
  auto resolver = std::make_shared<KRGetPlayUrlManager>(std::make_shared<Source>(), nullptr, queue,
                                                        [](std::function<void()> t) { t(); });
  resolver->getPlayUrlWithCameraID(
      "CAM", [](const std::string&, int) {}, [](int) {});
  ASSERT_TRUE(resolver->hasP2PHelper()) << "waiting on the relay agent";
  record.setUrlManager(resolver);
  record.setStatus(CameraConnectionModel::kConnected);
  // disConnect now also tells the attached resolver to quit.
  record.disConnect();
  EXPECT_EQ(record.status(), CameraConnectionModel::kIdle);
  EXPECT_TRUE(resolver->needToQiut()) << "the resolver was told to stop";
}

}  // namespace
}  // namespace norvale::session
