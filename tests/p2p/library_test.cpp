// Library state: initialisation, server registration, port policy, id text.
#include <atomic>

#include <gtest/gtest.h>

#include "p2p_fixture.h"

namespace norvale::p2p::test {
namespace {

// Key for the single server record most tests register; it passes PPPP__CheckValidDID's
// letters-digits-letters form.
const char* const kDid = "ABC-123456-DEFGH";

using Library = LoopbackLibrary;

TEST_F(Library, InitialiseOnceDeInitialiseOnce) {
  EXPECT_EQ(PPPP_Initialize(nullptr), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(PPPP_SetServInfo(kDid, "p=127.0.0.2;"), ERROR_PPPP_NOT_INITIALIZED);
  EXPECT_EQ(PPPP_DeInitialize(), ERROR_PPPP_NOT_INITIALIZED);
  ASSERT_EQ(PPPP_Initialize("1"), 0);
  ASSERT_EQ(PPPP_SetServInfo(kDid, "p=127.0.0.2;"), 0);
  EXPECT_EQ(PPPP_Initialize("1"), 0);  // no effect: the record survives
  EXPECT_EQ(RecordCount(), 1);
  for (int i = 0; i < kMaxSessions; ++i) {
    const Session& s = gSession[i];
    EXPECT_EQ(s.skt, -1);
    EXPECT_EQ(s.P2PReqResult, 1);
    EXPECT_EQ(s.LoginResult, 1);
  }
  const st_PPPP_NetStatus net = GetNetInfo();
  EXPECT_STREQ(net.MyLanIP, "0.0.0.0");
  EXPECT_STREQ(net.MyWanIP, "0.0.0.0");
  EXPECT_EQ(PPPP_GetAPIVersion(), 0x03000900);
  EXPECT_EQ(PPPP_Share_Bandwidth(0), 0);

  EXPECT_EQ(PPPP_DeInitialize(), 0);
  st_PPPP_NetStatus status{};
  EXPECT_EQ(PPPP_SetServInfo(kDid, "p=127.0.0.2;"), ERROR_PPPP_NOT_INITIALIZED);
  EXPECT_EQ(PPPP_NetworkDetect(&status, 0, kDid), ERROR_PPPP_NOT_INITIALIZED);
  EXPECT_EQ(PPPP_Share_Bandwidth(0), ERROR_PPPP_NOT_INITIALIZED);
  // Once DeInitialize has dropped the records, the by-id break reports the missing record rather
  // than the missing initialisation.
  EXPECT_EQ(PPPP_Connect_Break_By(kDid), ERROR_PPPP_NO_SERVER_RECORD);
  EXPECT_EQ(PPPP_Connect_Break(), ERROR_PPPP_NOT_INITIALIZED);
  EXPECT_EQ(PPPP_DeInitialize(), ERROR_PPPP_NOT_INITIALIZED);
  // And again from the start.
  ASSERT_EQ(PPPP_Initialize("1"), 0);
  // Unlike the repeated Initialize above, a new Initialize after DeInitialize starts with no
  // records.
  EXPECT_EQ(RecordCount(), 0);
}

// Each case registers under "DID-" plus its own name, so cases never share a record. A refused
// case must leave no record at all.
TEST_F(Library, ServerStrings) {
  struct Case {
    const char* name;
    std::string servers;
    int result;
    // Expected text of each of the three slots; refused cases leave these empty because they are
    // never read.
    const char* names[3];
    const char* addrs[3];
  };
  // 45 characters go in; only the first 39 are kept, as cut_name expects.
  const std::string long_name(45, 'h');
  const std::string cut_name(39, 'h');
  // "p=", 512 commas and ";" make 515 characters. That exceeds 511, so it is refused as an invalid
  // parameter, not as a malformed string.
  const std::string long_list = "p=" + std::string(512, ',') + ";";
  const Case cases[] = {
      {"three",
       "p=127.0.0.2,127.0.0.3,127.0.0.4;",
       0,
       {"127.0.0.2", "127.0.0.3", "127.0.0.4"},
       {"127.0.0.2", "127.0.0.3", "127.0.0.4"}},
      {"fourth ignored",
       "p=127.0.0.2,127.0.0.3,127.0.0.4,127.0.0.5;",
       0,
       {"127.0.0.2", "127.0.0.3", "127.0.0.4"},
       {"127.0.0.2", "127.0.0.3", "127.0.0.4"}},
      {"empty middle",
       "p=127.0.0.2,,127.0.0.4;",
       0,
       {"127.0.0.2", "", "127.0.0.4"},
       {"127.0.0.2", "0.0.0.0", "127.0.0.4"}},
      {"none", "p=;", 0, {"", "", ""}, {"0.0.0.0", "0.0.0.0", "0.0.0.0"}},
      {"trailing comma", "p=127.0.0.2,;", 0, {"127.0.0.2", "", ""}, {"127.0.0.2", "0.0.0.0", "0.0.0.0"}},
      {"no semicolon", "p=127.0.0.2", ERROR_PPPP_INVALID_SERVER_STRING, {}, {}},
      {"no p=", "127.0.0.2;", ERROR_PPPP_INVALID_SERVER_STRING, {}, {}},
      {"p= after the semicolon", "x;p=127.0.0.2", ERROR_PPPP_INVALID_SERVER_STRING, {}, {}},
      // A name keeps the 39 characters its field holds (and does not resolve here).
      {"name over 39 characters",
       "p=127.0.0.2," + long_name + ";",
       0,
       {"127.0.0.2", cut_name.c_str(), ""},
       {"127.0.0.2", "0.0.0.0", "0.0.0.0"}},
      {"list over 511 characters", long_list, ERROR_PPPP_INVALID_PARAMETER, {}, {}},
      {"empty", "", ERROR_PPPP_INVALID_PARAMETER, {}, {}},
      {"nothing resolves", "p=nowhere.test;", ERROR_PPPP_FAIL_TO_RESOLVE_NAME, {}, {}},
  };
  ASSERT_EQ(PPPP_Initialize("1"), 0);
  const uint16_t port = GetNetSettings().server_port;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string did = std::string("DID-") + c.name;
    // Ids longer than 31 characters are refused (see IdsLongerThanTheRecordKeyAreRefused), so the
    // key is cut before use. The current case names all stay under that length.
    const std::string cut = did.substr(0, 31);
    EXPECT_EQ(PPPP_SetServInfo(cut.c_str(), c.servers.c_str()), c.result);
    ServerRecord record;
    if (c.result != 0) {
      EXPECT_FALSE(Record(cut.c_str(), &record));
      continue;
    }
    ASSERT_TRUE(Record(cut.c_str(), &record));
    for (int i = 0; i < 3; ++i) {
      EXPECT_STREQ(record.names[i], c.names[i]);
      EXPECT_EQ(AddrText(record.addrs[i]), c.addrs[i]);
      EXPECT_EQ(ntohs(record.addrs[i].sin_port), port);
      EXPECT_EQ(record.addrs[i].sin_family, AF_INET);
    }
    // A freshly written record has no connect in progress.
    EXPECT_EQ(record.connecting_handle, -1);
  }
  // A null id or a null server list is refused as an invalid parameter, not as a bad server
  // string.
  EXPECT_EQ(PPPP_SetServInfo(nullptr, "p=;"), ERROR_PPPP_INVALID_PARAMETER);
  EXPECT_EQ(PPPP_SetServInfo(kDid, nullptr), ERROR_PPPP_INVALID_PARAMETER);
}

TEST_F(Library, IdsLongerThanTheRecordKeyAreRefused) {
  ASSERT_EQ(PPPP_Initialize("1"), 0);
  const std::string id31(31, 'A');
  // id32 shares its first 31 characters with id31, so a silent cut would land on id31's record.
  const std::string id32 = id31 + "B";
  EXPECT_EQ(PPPP_SetServInfo(id31.c_str(), "p=127.0.0.2;"), 0);
  // Cut to 31 characters it would replace the servers of another device.
  EXPECT_EQ(PPPP_SetServInfo(id32.c_str(), "p=127.0.0.3;"), ERROR_PPPP_INVALID_PARAMETER);
  ServerRecord record;
  ASSERT_TRUE(Record(id31.c_str(), &record));
  // The refused 32-character id left id31's servers as they were.
  EXPECT_STREQ(record.names[0], "127.0.0.2");
  // An empty id is refused just like an over-long one.
  EXPECT_EQ(PPPP_SetServInfo("", "p=127.0.0.3;"), ERROR_PPPP_INVALID_PARAMETER);
}

TEST_F(Library, RegisteringAgainReplacesTheNamesInPlace) {
  ASSERT_EQ(PPPP_Initialize("1"), 0);
  Configure([](NetSettings& s) {
    s.resolve_host = [](const std::string& name, in_addr* out) {
      if (name != "rv.test") return false;
      return inet_pton(AF_INET, "127.0.0.7", out) == 1;
    };
  });
  ASSERT_EQ(PPPP_SetServInfo(kDid, "p=127.0.0.2,127.0.0.3,127.0.0.4;"), 0);
  // A name that does not resolve keeps the address it had; the others change.
  ASSERT_EQ(PPPP_SetServInfo(kDid, "p=rv.test,gone.test;"), 0);
  // Registering again rewrote the same record rather than adding a second.
  EXPECT_EQ(RecordCount(), 1);
  ServerRecord record;
  ASSERT_TRUE(Record(kDid, &record));
  EXPECT_STREQ(record.names[0], "rv.test");
  EXPECT_STREQ(record.names[1], "gone.test");
  // Slots past the new list are emptied, and their address becomes 0.0.0.0.
  EXPECT_STREQ(record.names[2], "");
  EXPECT_EQ(AddrText(record.addrs[0]), "127.0.0.7");
  EXPECT_EQ(AddrText(record.addrs[1]), "127.0.0.3");
  EXPECT_EQ(AddrText(record.addrs[2]), "0.0.0.0");
  // Nothing resolving refuses and leaves the record as it was.
  EXPECT_EQ(PPPP_SetServInfo(kDid, "p=gone.test;"), ERROR_PPPP_FAIL_TO_RESOLVE_NAME);
  ASSERT_TRUE(Record(kDid, &record));
  EXPECT_STREQ(record.names[0], "rv.test");
}

TEST_F(Library, NamesResolveWithoutHoldingTheSessionLock) {
  ASSERT_EQ(PPPP_Initialize("1"), 0);
  std::atomic<int> calls{0};
  std::atomic<int> lock_free{0};
  Configure([&](NetSettings& s) {
    s.resolve_host = [&](const std::string&, in_addr* out) {
      calls++;
      // A call counts as lock-free when try_lock succeeds. The lock is released at once so the
      // library's own locking is not disturbed.
      if (TheLock.try_lock()) {
        TheLock.unlock();
        lock_free++;
      }
      return inet_pton(AF_INET, "127.0.0.2", out) == 1;
    };
  });
  ASSERT_EQ(PPPP_SetServInfo(kDid, "p=a.test,b.test;"), 0);
  // Two names mean two resolver calls, and both found TheLock free.
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(lock_free.load(), 2);
}

TEST_F(Library, AddressFamilyIsDecidedByTheProbe) {
  ASSERT_EQ(PPPP_Initialize("1"), 0);
  // -1 leaves the family undecided; registering the servers must settle it.
  g_isIPV6 = -1;
  ASSERT_EQ(PPPP_SetServInfo(kDid, "p=127.0.0.2;"), 0);
  // On this loopback setup the probe settles on IPv4 (0).
  EXPECT_EQ(g_isIPV6.load(), 0);
  uint8_t buf[4];
  sockaddr_in from{};
  // The probe went to the loopback sink, nowhere else.
  if (detect_IPV6_4(4) == 1) {
    EXPECT_EQ(over_time_receive(probe_sink_, buf, sizeof(buf), &from, 1000), 1);
  }
}

TEST(PortRange, StepsAndWraps) {
  // 10000 to 10063 inclusive is refused, while 10000 to 10064 is accepted, so max minus min must
  // be at least 64.
  EXPECT_EQ(SetUdpPortRange(10000, 10063), ERROR_PPPP_INVALID_PARAMETER);
  // With no range set, selection returns 0.
  EXPECT_EQ(SelectOneAtRange(), 0);  // no range yet
  ASSERT_EQ(SetUdpPortRange(10000, 10064), 0);
  EXPECT_EQ(SelectOneAtRange(), 10000);
  EXPECT_EQ(SelectOneAtRange(), 10001);
  // Ports come out in order, one step at a time, through the maximum 10064; the next call wraps to
  // the minimum.
  for (int i = 10002; i <= 10064; ++i) ASSERT_EQ(SelectOneAtRange(), i);
  EXPECT_EQ(SelectOneAtRange(), 10000);
  PPPP_SetP2PPortRange(0, 63);  // refused: the range stays
  EXPECT_EQ(SelectOneAtRange(), 10001);
  // A new range keeps the old cursor, which is then checked against the new bounds.
  ASSERT_EQ(SetUdpPortRange(0, 100), 0);
  EXPECT_EQ(SelectOneAtRange(), 1);  // 10001 is above the new maximum: wraps to the minimum, 1 for 0
  EXPECT_EQ(SelectOneAtRange(), 2);
  // Clearing the range returns selection to 0, as before any range was set.
  ClearUdpPortRange();
  EXPECT_EQ(SelectOneAtRange(), 0);
}

// Formatting uppercases letters and puts a dash at each change between a letter run and a digit
// run. A leading digit run also gets a dash before it ("12ab" gives "-12-AB"), and text from a dot
// on is dropped.
TEST(DeviceIdText, FormatAndCheck) {
  const std::pair<const char*, const char*> formats[] = {
      {"abc123def", "ABC-123-DEF"}, {"ABC-123-DEF", "ABC-123-DEF"}, {"12ab", "-12-AB"}, {"ab.12", "AB"}};
  for (const auto& [in, out] : formats) {
    // 129 bytes of zeros, so the formatted text stays terminated.
    char dest[129] = {};
    PPPP__DIDFormat(in, dest);
    EXPECT_STREQ(dest, out) << in;
  }
  // Only uppercase letters, digits, then uppercase letters, in three dash-separated parts, are
  // accepted. Anything from a dot on is ignored ("ABC-123-DEF.X" passes). Lowercase, two or four
  // parts, empty text and a leading digit are all refused.
  const std::pair<const char*, int> checks[] = {{"ABC-123-DEF", 0}, {"abc-123-def", -1},  {"ABC-123", -1},
                                                {"ABC-1-2-3", -1},  {"ABC-123-DEF.X", 0}, {"", -1},
                                                {"1BC-123-DEF", -1}};
  for (const auto& [in, result] : checks) EXPECT_EQ(PPPP__CheckValidDID(in), result) << in;
  EXPECT_EQ(PPPP__CheckValidDID(nullptr), -1);
}

TEST(Addresses, SameAddressIgnoresTheFamily) {
  sockaddr_in a = MakeAddr("127.0.0.2", 60722);
  sockaddr_in b = a;
  b.sin_family = 0;
  // A result of 0 means the same address: only address and port are compared, so the cleared
  // family makes no difference.
  EXPECT_EQ(AddrIsTheSame(&a, &b), 0);
  b.sin_port = htons(60723);
  // A different port gives 1.
  EXPECT_EQ(AddrIsTheSame(&a, &b), 1);
}

}  // namespace
}  // namespace norvale::p2p::test
