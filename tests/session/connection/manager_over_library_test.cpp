// The connection manager driving the real player bridge and device-session
// library over the in-memory transport: dial, frames to observers, a lost
// session, the redial.
#include <gtest/gtest.h>

#include "../fake_session_transport.h"
#include "connection_fakes.h"
#include "platform/clock.h"
#include "session/connection/kr_connection_manager.h"
#include "session/connection/yf_management.h"
#include "session/wire/device_wire.h"
#include "support/eventually.h"

namespace norvale::session {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using norvale::test::eventually;

TEST(ManagerOverLibrary, DialStreamLoseAndRedial) {
  auto transport = std::make_shared<test::FakeSessionTransport>();
  setSessionTransport(transport);
  auto clock = std::make_shared<platform::ManualClock>();
  platform::MainQueue queue{clock};
  platform::NotificationCenter center;
  test::NotificationLog notes{center};
  auto facts = std::make_shared<test::FakeFacts>();
  facts->cameras["CAM"].privateStream = false;
  // With playData set, sendP2PCommandToIPC answers at once with these two texts.
  facts->playData = {std::string("relay"), std::string("rtsp://10.0.0.2/live/1")};
  facts->list = {"CAM"};
  {
    auto bridge = std::make_shared<YFManagement>(facts, [] { return nullptr; });
    KRConnectionManager manager(facts, bridge, queue, center, [](std::function<void()> t) { t(); });

    std::mutex m;
    std::vector<uint32_t> frameSizes;
    auto observer = std::make_shared<int>(0);
    manager.addAVObserver(observer, [&](const char*, const uint8_t*, uint32_t n) {
      std::lock_guard l(m);
      frameSizes.push_back(n);
    });

    manager.connectWithCameraID("CAM");
    Strings seen;
    // Polls every 10 ms for up to 5 s, moving logged notifications into `seen` until it holds n.
    // Entries kept from earlier count towards n.
    auto noted = [&](std::size_t n) {
      return eventually(
          [&] {
            for (auto& s : notes.take()) seen.push_back(s);
            return seen.size() >= n;
          },
          5s, 10ms);
    };
    ASSERT_TRUE(noted(2));
    EXPECT_EQ(manager.statusForCamera("CAM"), 2);
    EXPECT_EQ(std::exchange(seen, {}),
              (Strings{"kShouldUpdateOnlineStatusKey CAM", "kShouldUpdateOnlineStatusKey CAM"}))
        << "connecting, then connected";

    // One H.264 frame with a 100-byte payload on channel 0.
    transport->push(0, test::frame(wire::kAVCodecH264, 100, 40));
    ASSERT_TRUE(eventually(
        [&] {
          std::lock_guard l(m);
          return frameSizes.size() == 1;
        },
        5s, 10ms));
    EXPECT_EQ(frameSizes[0], wire::kHeadSize + 100) << "the frame with its head";

    transport->setReadableError(0, -13);  // the camera fell silent
    ASSERT_TRUE(noted(3));
    // The loss gives status 6 and three notifications in the order shown.
    EXPECT_EQ(manager.statusForCamera("CAM"), 6);
    EXPECT_EQ(std::exchange(seen, {}),
              (Strings{"KreconnectionKey CAM", "DisconnectionKey CAM", "kShouldUpdateOnlineStatusKey CAM"}));
    // The redial is due at exactly 1 s, so no second session is open at 999 ms.
    queue.runFor(999ms);
    EXPECT_EQ(transport->sessionsOpened(), 1);
    queue.runFor(1ms);
    ASSERT_TRUE(eventually([&] { return manager.statusForCamera("CAM") == 2; }, 5s, 10ms));
    EXPECT_EQ(transport->sessionsOpened(), 2) << "redialled 1.0 s after the loss";
    manager.Clean();
  }
  setSessionTransport(nullptr);
}

TEST(ManagerOverLibrary, RefusedDialFailsAndIsRedialled) {
  auto transport = std::make_shared<test::FakeSessionTransport>();
  setSessionTransport(transport);
  platform::MainQueue queue{std::make_shared<platform::ManualClock>()};
  platform::NotificationCenter center;
  auto facts = std::make_shared<test::FakeFacts>();
  const std::string tooLong = "ABCDEFGHIJKLMNOPQRSTU";  // the library refuses it (-202)
  facts->list = {tooLong};
  {
    auto bridge = std::make_shared<YFManagement>(facts, [] { return nullptr; });
    KRConnectionManager manager(facts, bridge, queue, center, [](std::function<void()> t) { t(); });
    int failures = 0;  // each failed attempt asks for a redial
    // Kept in a variable so the subscription stays alive for the whole scope.
    auto counted = center.addObserver(KreconnectionKey, std::nullopt,
                                      [&](const platform::Notification&) { ++failures; });
    // The dial fails inside this call, so status 3 and the first reconnect request are already
    // visible afterwards.
    manager.connectWithCameraID(tooLong);
    EXPECT_EQ(manager.statusForCamera(tooLong), 3) << "failed, not connecting for ever";
    EXPECT_EQ(failures, 1);
    queue.runFor(1s);
    EXPECT_EQ(manager.statusForCamera(tooLong), 3);
    EXPECT_EQ(failures, 2) << "redialled after 1.0 s and refused again";
    // The transport never opened a session for the refused id.
    EXPECT_EQ(transport->sessionsOpened(), 0);
    manager.Clean();
  }
  setSessionTransport(nullptr);
}

}  // namespace
}  // namespace norvale::session
