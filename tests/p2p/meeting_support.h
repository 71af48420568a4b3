#pragma once
// Helpers for connect and listen tests: a library whose servers are three
// scripted rendezvous servers (or raw sockets the test drives by hand), free
// LAN ports, and a device listening on a thread of the test.
#include <future>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "p2p/pppp_proto.h"
#include "p2p/session_ops.h"
#include "p2p_fixture.h"
#include "rendezvous/rendezvous_server.h"

namespace norvale::p2p::test {

inline uint16_t FreeUdpPort() {
  uint16_t port = 0;
  const int s = BoundUdp("127.0.0.1", &port);
  close(s);
  return port;
}

// One datagram as a raw server saw it.
struct Seen {
  int tick;  // -1 before the first tick
  int server;
  uint8_t type;
  Bytes payload;
  sockaddr_in from;
};

// Three raw sockets on 127.0.0.2 to 127.0.0.4 sharing a port: the device id's
// servers, driven by the test.
class RawServers {
 public:
  bool Start() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      uint16_t port = 0;
      skts_[0] = BoundUdp("127.0.0.2", &port);
      bool ok = true;
      for (int i = 1; i < 3 && ok; ++i) {
        skts_[i] = tools::BindUdp(i == 1 ? "127.0.0.3" : "127.0.0.4", port, nullptr);
        ok = skts_[i] >= 0;
      }
      if (ok) {
        port_ = port;
        return true;
      }
      Close();
    }
    return false;
  }
  ~RawServers() { Close(); }
  void Close() {
    for (int& s : skts_) {
      if (s >= 0) close(s);
      s = -1;
    }
  }
  uint16_t port() const { return port_; }
  int skt(int i) const { return skts_[i]; }
  // Everything waiting on the three sockets, labelled with the tick.
  void Drain(int tick, std::vector<Seen>* out) {
    for (int i = 0; i < 3; ++i) {
      for (;;) {
        std::array<uint8_t, 1600> buf{};
        sockaddr_in from{};
        socklen_t len = sizeof(from);
        const ssize_t n = recvfrom(skts_[i], buf.data(), buf.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 4) break;
        out->push_back({tick, i, buf[1], Bytes(buf.begin() + 4, buf.begin() + n), from});
      }
    }
  }
  // Drains every 5 ms, up to `tries` times, until a batch holds a datagram of
  // `type`: the sender of that batch's last one, or nothing.
  std::optional<sockaddr_in> AwaitSender(uint8_t type, int tries) {
    for (int i = 0; i < tries; ++i) {
      std::vector<Seen> seen;
      Drain(0, &seen);
      std::optional<sockaddr_in> sender;
      for (Seen& s : seen) {
        if (s.type == type) sender = s.from;
      }
      mSecSleep(5);
      if (sender) return sender;
    }
    return std::nullopt;
  }

 private:
  int skts_[3] = {-1, -1, -1};
  uint16_t port_ = 0;
};

inline constexpr const char* kMeetingDid = "ABC-123456-DEFGH";

class MeetingTest : public LoopbackLibrary {
 protected:
  static constexpr const char* kDid = kMeetingDid;
  void SetUp() override {
    LoopbackLibrary::SetUp();
    lan_port_ = FreeUdpPort();
    const uint16_t mcast_device = FreeUdpPort();
    const uint16_t mcast_client = FreeUdpPort();
    Configure([&](NetSettings& s) {
      s.lan_search_port = lan_port_;
      s.mcast_device_port = mcast_device;
      s.mcast_client_port = mcast_client;
      s.multicast_group = "127.0.0.1";
    });
    ASSERT_EQ(PPPP_Initialize("1"), 0);
  }
  void TearDown() override {
    PPPP_Listen_Break();
    PPPP_Connect_Break();
    if (device_.valid()) device_.wait();
    LoopbackLibrary::TearDown();
  }
  void UseServers(uint16_t port, const std::string& server_string) {
    Configure([&](NetSettings& s) { s.server_port = port; });
    ASSERT_EQ(PPPP_SetServInfo(kDid, server_string.c_str()), 0);
  }
  // The schedules run on 1 ms pauses: a whole attempt takes about 1.3 s.
  void QuickTicks() {
    Configure([](NetSettings& s) { s.tick_sleep = [](uint32_t) { mSecSleep(1); }; });
  }
  // Starts a listen on a thread; returns once its socket is open.
  void StartDevice(uint32_t timeout_and_flags, uint8_t contact_servers) {
    device_ = std::async(std::launch::async,
                         [=] { return PPPP_Listen(kDid, timeout_and_flags, 0, contact_servers, ""); });
    for (int i = 0; i < 300 && DeviceSocket() < 0; ++i) mSecSleep(10);
    mSecSleep(60);  // its protocol thread opens the LAN sockets
  }
  static int DeviceSocket() {
    std::lock_guard lock(TheLock);
    for (int i = 0; i < kMaxSessions; ++i) {
      if (gSession[i].skt >= 0 && gSession[i].bCorD == 1) return gSession[i].skt;
    }
    return -1;
  }
  static uint8_t Mode(int handle) {
    st_PPPP_SessionInfo info{};
    PPPP_Check(handle, &info);
    return info.bMode;
  }
  uint16_t lan_port_ = 0;
  std::future<int> device_;
};

}  // namespace norvale::p2p::test
