#pragma once
// A fixture that points every outside address of the transport at loopback
// and leaves the library de-initialised afterwards.
#include <gtest/gtest.h>

#include "p2p/PPPP_API.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "wire_support.h"

namespace norvale::p2p::test {

class LoopbackLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetNetSettings();
    probe_sink_ = BoundUdp("127.0.0.1", &probe_port_);
    NetSettings s = saved_;
    s.probe_host_v4 = "127.0.0.1";
    s.probe_host_v6 = "::1";
    s.probe_port = probe_port_;
    s.detect_budget_ms = 1200;
    s.resolve_host = [](const std::string&, in_addr*) { return false; };
    s.interfaces = [] { return std::vector<NetInterface>{}; };
    s.multicast_group = "127.0.0.1";  // no group join may leave the machine
    SetNetSettings(s);
  }
  void TearDown() override {
    PPPP_DeInitialize();
    gFlagUserBreakListen = 0;
    SetNetSettings(saved_);
    g_isIPV6 = -1;
    close(probe_sink_);
  }
  void Configure(const std::function<void(NetSettings&)>& change) {
    NetSettings s = GetNetSettings();
    change(s);
    SetNetSettings(s);
  }
  // A copy of a device id's server record, or false.
  static bool Record(const char* did, ServerRecord* out) {
    std::lock_guard lock(TheLock);
    const ServerRecord* r = FindServerRecord(gMapServer, did);
    if (r == nullptr) return false;
    *out = *r;
    return true;
  }
  static int RecordCount() {
    std::lock_guard lock(TheLock);
    return hashmap_length(gMapServer);
  }

  NetSettings saved_;
  int probe_sink_ = -1;
  uint16_t probe_port_ = 0;
};

}  // namespace norvale::p2p::test
