/*
 * Tests of KRGetPlayUrlManager, which resolves a camera's play address through a PlayUrlSource in
 * the order LAN, UPnP, relay. It checks LAN presence by posting the camera's access key to its
 * probe address. FakeSource serves fixed answers and records each address request with its
 * quality. FakeHelper stands in for the relay agent and keeps its success and failure callbacks so
 * a test fires them later. The last two tests use no fixture: one checks the pure URL rewrite, and
 * one queries a real loopback HTTP server through curlProbePoster().
 */
#include "session/connection/kr_get_play_url_manager.h"

#include <future>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/clock.h"

namespace norvale::session {
namespace {

using Text = std::optional<std::string>;

// The defaults make camera and app public addresses equal, put the probe host on the LAN address
// and set UPnP to "1", so a default resolution stops at the LAN step.
struct FakeSource : PlayUrlSource {
  std::int64_t online = 2;
  Text cameraWan = std::string("1.2.3.4");
  std::string appWan = "1.2.3.4";
  Text probeUrl = std::string("http://192.168.1.5:8080/probe");
  Text key = std::string("secret");
  Text lan = std::string("192.168.1.5");
  Text upnp = std::string("1");
  std::pair<Text, Text> local{std::string("rtsp://192.168.1.5/live/1"), std::nullopt};
  std::pair<Text, Text> wan{std::string("rtsp://1.2.3.4:554/live/1"), std::nullopt};
  std::tuple<Text, Text, Text> relay{std::string("relay:9000"),
                                     std::string("rtsp://relay.host:7000/live/abc?x=1"), std::nullopt};
  // One entry per address request, such as "local 2", naming the step and the quality asked.
  std::vector<std::string> asked;

  std::int64_t cameraIsOnline(const std::string&) override { return online; }
  Text getDefaultCameraReslutionNum(const std::string&) override { return std::string("2"); }
  Text getCameraWanIP(const std::string&) override { return cameraWan; }
  std::string appWanIp() override { return appWan; }
  Text getCameraLocalDirectProbeUrl(const std::string&) override { return probeUrl; }
  Text getCameraAccessKey(const std::string&) override { return key; }
  Text getCameraLocalNetwork(const std::string&) override { return lan; }
  Text cameraIsSupportUPNP(const std::string&) override { return upnp; }
  Text getP2PServerUrl(const std::string&) override { return std::string("SRV"); }
  void getLocalPlayUrl(const std::string&, const std::string& q, AddressComplete c) override {
    asked.push_back("local " + q);
    c(local.first, local.second);
  }
  void getUPNPPlayUrl(const std::string&, const std::string& q, AddressComplete c) override {
    asked.push_back("upnp " + q);
    c(wan.first, wan.second);
  }
  void getP2PserverStart(const std::string&, const std::string& q, ServerComplete c) override {
    asked.push_back("relay " + q);
    c(std::get<0>(relay), std::get<1>(relay), std::get<2>(relay));
  }
};

// `port` keeps the local port the manager chose; `deinits` lists every channel torn down.
struct FakeHelper : KRP2PHelper {
  std::function<void(std::string)> success, fail;
  int port = 0;
  std::vector<int> deinits;
  void tcpRelayInitWithDeviceID(const std::string&, const std::string&, const std::string&, int p,
                                std::function<void(std::string)> s,
                                std::function<void(std::string)> f) override {
    port = p;
    success = std::move(s);
    fail = std::move(f);
  }
  void tcpRelayDeinit(int channel) override { deinits.push_back(channel); }
};

class PlayUrl : public ::testing::Test {
 protected:
  // A waiting relay agent keeps its resolver alive through its callbacks.
  void TearDown() override {
    helper->success = nullptr;
    helper->fail = nullptr;
  }
  std::shared_ptr<KRGetPlayUrlManager> make() {
    // Each probe is recorded as "url body" and answered at once with `reply`, and it must carry a
    // 1000 ms timeout.
    ProbePoster poster = [this](const std::string& url, const std::string& body, long timeout_ms,
                                std::function<void(std::optional<std::string>)> complete) {
      posts.push_back(url + " " + body);
      EXPECT_EQ(timeout_ms, 1000);
      complete(reply);
    };
    // The task-running argument runs each task at once, so probes and source calls happen within
    // the calling method; only main-queue work waits for `queue`.
    return std::make_shared<KRGetPlayUrlManager>(
        source, poster, queue, [](std::function<void()> t) { t(); }, [this] { return helper; });
  }
  // The outcome of a resolution: "ok <url> <type>", "fail <code>" or "" (none).
  std::string resolve(const std::shared_ptr<KRGetPlayUrlManager>& m) {
    std::string out;
    m->getPlayUrlWithCameraID(
        "CAM", [&](const std::string& url, int type) { out = "ok " + url + " " + std::to_string(type); },
        [&](int code) { out = "fail " + std::to_string(code); });
    queue.runUntilIdle();
    return out;
  }

  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  platform::MainQueue queue{clock};
  std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
  std::shared_ptr<FakeHelper> helper = std::make_shared<FakeHelper>();
  std::vector<std::string> posts;
  // Matches the "CAM" used by resolve(), so by default the probe reply confirms the camera.
  std::optional<std::string> reply = std::string(R"({"result":{"deviceId":"CAM"}})");
};

// `sent` says whether a post must be made, and `inLan` says which callback must run.
struct ProbeCase {
  const char* name;
  Text probeUrl;
  Text reply;
  bool sent;
  bool inLan;
};

TEST_F(PlayUrl, LanCheckSendsTheKeyOnlyToTheCamerasOwnAddressAndChecksTheReply) {
  const std::vector<ProbeCase> cases = {
      {"camera answers", "http://192.168.1.5:8080/probe", R"({"result":{"deviceId":"CAM"}})", true, true},
      {"https", "https://192.168.1.5/p", R"({"result":{"deviceId":"CAM"}})", true, true},
      {"another camera", "http://192.168.1.5/p", R"({"result":{"deviceId":"OTHER"}})", true, false},
      {"no answer", "http://192.168.1.5/p", std::nullopt, true, false},
      {"not JSON", "http://192.168.1.5/p", "CAM", true, false},
      {"array", "http://192.168.1.5/p", R"([{"deviceId":"CAM"}])", true, false},
      {"result not an object", "http://192.168.1.5/p", R"({"result":"CAM"})", true, false},
      {"id not a text", "http://192.168.1.5/p", R"({"result":{"deviceId":7}})", true, false},
      {"foreign host", "http://probe.example.net/p", R"({"result":{"deviceId":"CAM"}})", false, false},
      {"user information", "http://x@192.168.1.5/p", R"({"result":{"deviceId":"CAM"}})", false, false},
      {"other scheme", "ftp://192.168.1.5/p", R"({"result":{"deviceId":"CAM"}})", false, false},
      {"prefix of the address", "http://192.168.1.55/p", R"({"result":{"deviceId":"CAM"}})", false, false},
      {"no probe address", std::nullopt, R"({"result":{"deviceId":"CAM"}})", false, false},
  };
  for (const auto& c : cases) {
    source->probeUrl = c.probeUrl;
    reply = c.reply;
    posts.clear();
    std::string answer;
    // A new manager for each row, so no row sees state left by another.
    make()->cameraIsInLanWitHCameraID(
        "CAM", [&] { answer += "yes"; }, [&] { answer += "no"; });
    // Exactly one callback must run, since both would give "yesno" and neither "".
    EXPECT_EQ(answer, c.inLan ? "yes" : "no") << c.name;
    ASSERT_EQ(posts.size(), c.sent ? 1u : 0u) << c.name;
    if (c.sent) {
      EXPECT_EQ(posts[0],
                *c.probeUrl + R"( {"meta":{"locale":"zh","localtz":"480"},"data":{"accessKey":"secret"}})");
    }
  }
}

TEST_F(PlayUrl, ResolutionTriesLanThenUpnpThenRelay) {
  // A LAN answer comes with type 1 and a UPnP answer with type 2.
  EXPECT_EQ(resolve(make()), "ok rtsp://192.168.1.5/live/1 1") << "same public address, camera on the LAN";
  EXPECT_EQ(source->asked, (std::vector<std::string>{"local 2"})) << "the default quality";

  // Different public addresses skip the LAN probe altogether.
  source->cameraWan = std::string("5.6.7.8");
  posts.clear();
  EXPECT_EQ(resolve(make()), "ok rtsp://1.2.3.4:554/live/1 2");
  EXPECT_TRUE(posts.empty()) << "another network: no probe";

  // With UPnP off, resolution waits on the relay agent, which is given a nonzero local port that
  // the manager reports.
  source->upnp = std::string("0");
  auto relayed = make();
  EXPECT_EQ(resolve(relayed), "") << "waiting for the relay agent";
  EXPECT_GT(helper->port, 0);
  EXPECT_EQ(relayed->localPort(), helper->port);
  helper->success("7");
  std::string out;
  relayed->changeResolutionWithCameraID(
      "CAM", "1", 3, [&](const std::string& url, int type) { out = url + " " + std::to_string(type); },
      [](int) {});
  EXPECT_EQ(out, "rtsp://127.0.0.1:" + std::to_string(helper->port) + "/live/abc?x=1 3");
  EXPECT_EQ(relayed->channelNum(), 7);

  // An empty relay server fails with 2, and online code 1 fails with 1 before any source request.
  source->relay = {std::string(""), std::nullopt, std::nullopt};
  EXPECT_EQ(resolve(make()), "fail 2") << "no relay server";
  source->online = 1;
  source->asked.clear();
  EXPECT_EQ(resolve(make()), "fail 1");
  EXPECT_TRUE(source->asked.empty()) << "an offline camera costs no request";
}

TEST_F(PlayUrl, RelaySuccessIsRewrittenOnTheMainQueueAndFailureReported) {
  source->cameraWan.reset();
  source->upnp.reset();
  auto m = make();
  std::string out;
  m->getPlayUrlWithCameraID(
      "CAM", [&](const std::string& url, int type) { out = url + " " + std::to_string(type); },
      [&](int code) { out = "fail " + std::to_string(code); });
  // The success callback only posts the result to the main queue.
  helper->success("3");
  EXPECT_EQ(out, "") << "not before the main queue runs";
  queue.runUntilIdle();
  EXPECT_EQ(out, "rtsp://127.0.0.1:" + std::to_string(helper->port) + "/live/abc?x=1 3");

  auto failing = make();
  failing->getPlayUrlWithCameraID(
      "CAM", [](const std::string&, int) {}, [&](int code) { out = std::to_string(code); });
  // A relay failure is reported at once with code 5, and channelNum becomes -2.
  helper->fail("down");
  EXPECT_EQ(out, "5");
  EXPECT_EQ(failing->channelNum(), -2);
}

TEST_F(PlayUrl, ResetBeforeTheChannelOpensTearsItDownWhenItArrives) {
  source->cameraWan.reset();
  source->upnp.reset();
  auto m = make();
  bool called = false;
  // reset() comes before the agent answers. The channel that arrives (9) is torn down, and neither
  // callback runs.
  m->getPlayUrlWithCameraID(
      "CAM", [&](const std::string&, int) { called = true; }, [&](int) { called = true; });
  m->reset();
  EXPECT_TRUE(m->needToQiut());
  helper->success("9");
  queue.runFor(std::chrono::seconds(1));
  EXPECT_FALSE(called);
  EXPECT_EQ(helper->deinits, (std::vector<int>{9}));
  EXPECT_FALSE(m->hasP2PHelper()) << "released 0.3 s after the tear-down";

  auto idle = make();
  // A manager that never started a relay has nothing to stop.
  idle->reset();
  EXPECT_FALSE(idle->needToQiut()) << "nothing to stop without a relay agent";
}

TEST(RelayUrl, RewriteKeepsAllButHostAndPort) {
  // An address without an explicit port, or whose "://" comes after a path, gives nullopt.
  EXPECT_EQ(rewriteRelayUrl("rtsp://10.1.1.1:554/live/ch0", 50000), "rtsp://127.0.0.1:50000/live/ch0");
  EXPECT_EQ(rewriteRelayUrl("rtsp://10.1.1.1/a/b", 1), std::nullopt);
  EXPECT_EQ(rewriteRelayUrl("/live/x://y", 1), std::nullopt);
  // Only checked to be a valid TCP port number.
  const int port = get_free_port();
  EXPECT_GT(port, 0);
  EXPECT_LT(port, 65536);
}

TEST(LanProbe, PostsTheKeyToTheCameraOnLoopbackAndReadsItsAnswer) {
  const std::string answer = R"({"result":{"deviceId":"CAM"}})";
  struct Case {
    const char* name;
    std::string reply;
    bool inLan;
  };
  // A reply padded past any camera's size is refused, not held in memory.
  for (const Case& c :
       {Case{"plain answer", answer, true},
        Case{"answer behind a megabyte of blanks", std::string(1 << 20, ' ') + answer, false}}) {
    SCOPED_TRACE(c.name);
    httplib::Server camera;
    std::string body, type;
    camera.Post("/probe", [&](const httplib::Request& req, httplib::Response& res) {
      body = req.body;
      type = req.get_header_value("Content-Type");
      res.set_content(c.reply, "application/json");
    });
    // Binds a free loopback port, serves on its own thread, and each iteration stops and joins it.
    const int port = camera.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { camera.listen_after_bind(); });
    auto source = std::make_shared<FakeSource>();
    // The LAN address matches the probe host, so the host check passes.
    source->lan = std::string("127.0.0.1");
    source->probeUrl = "http://127.0.0.1:" + std::to_string(port) + "/probe";
    platform::MainQueue queue{std::make_shared<platform::ManualClock>()};
    auto manager = std::make_shared<KRGetPlayUrlManager>(source, curlProbePoster(), queue,
                                                         [](std::function<void()> t) { t(); });
    // The answer is waited on through a future with a 5 s bound rather than through the main
    // queue.
    std::promise<bool> found;
    manager->cameraIsInLanWitHCameraID(
        "CAM", [&] { found.set_value(true); }, [&] { found.set_value(false); });
    auto result = found.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result.get(), c.inLan);
    // The key is posted as JSON to the camera.
    EXPECT_EQ(type, "application/json");
    EXPECT_EQ(body, R"({"meta":{"locale":"zh","localtz":"480"},"data":{"accessKey":"secret"}})");
    camera.stop();
    serving.join();
  }
}

}  // namespace
}  // namespace norvale::session
