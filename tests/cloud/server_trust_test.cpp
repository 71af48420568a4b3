// Server trust against an independent TLS peer (Python's ssl): generated
// certificate sets, each with the strict switch off and on.
#include "cloud/server_trust.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cloud/http_session.h"
#include "cloud_test_support.h"
#include "simcloud/cert_forge.h"
#include "support/temp_dir.h"

// Declared for posix_spawn, which hands this process's environment to the Python child.
extern char** environ;

namespace norvale::cloud {
namespace {

using simcloud::CertificateProfile;
using simcloud::Credential;

// /usr/bin/python3 tls_server.py chain key, stopped when destroyed.
class PythonTlsPeer {
 public:
  // Two close-on-exec pipes become the child's stdin and stdout. The port is then read as the
  // first integer the script prints. If a pipe or the spawn fails, pid_ stays -1 or port_ stays 0,
  // and the table test catches a zero port before using the peer.
  PythonTlsPeer(const std::filesystem::path& chain, const std::filesystem::path& key) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(NORVALE_TEST_DATA_DIR) + "/tls_server.py";
    const std::string c = chain.string(), k = key.string();
    const char* argv[] = {"/usr/bin/python3", script.c_str(), c.c_str(), k.c_str(), nullptr};
    // A failed spawn resets pid_ so the destructor does not wait on a process that never started.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copy of the child's stdout write end. Without that, fscanf would block
    // forever instead of seeing end of file if the child exits without printing a port.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    FILE* f = fdopen(out[0], "r");
    // fscanf blocks until the peer prints its port. Anything other than a number leaves port_ at
    // 0, and fclose also closes out[0].
    if (f && fscanf(f, "%d", &port_) != 1) port_ = 0;
    if (f) fclose(f);
  }
  // Input is closed before waiting, because the peer only ends once its input closes. Waiting
  // first would hang.
  ~PythonTlsPeer() {
    closeInput();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // Tells the peer to end (it ends when its input closes).
  void closeInput() {
    // Resetting stdin_ to -1 lets this run twice without a second close: once from
    // TearDownTestSuite and again from the destructor.
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

// One server setup. Its chain file is the leaf PEM followed by each extra certificate in order.
struct CertSet {
  std::string name;
  std::string host;  // the host the client asks for
  Credential leaf;
  std::vector<Credential> extra;  // sent after the leaf
};

// One expected verdict: which set to contact, whether strict checks are on, and whether the
// connection must succeed.
struct Row {
  std::string set;
  bool strict;
  bool accepted;
};

class ServerTrustTable : public ::testing::Test {
 protected:
  // Built once for the suite, because each set starts its own Python process. Everything lives
  // behind static raw pointers that TearDownTestSuite deletes. A leaf is valid for 30 days by
  // default. A negative notAfter_s also moves notBefore a day earlier: for -3600 the window runs
  // from -90000 to -3600.
  static void SetUpTestSuite() {
    dir_ = new norvale::test::TempDir();
    ca_ = new Credential(simcloud::makeAuthority("pinned CA"));
    const Credential rogueCa = simcloud::makeAuthority("rogue CA");
    auto leafFor = [](const std::string& name, const Credential& issuer, long notAfter_s = 30L * 86400) {
      CertificateProfile profile;
      profile.commonName = name;
      profile.dnsNames = {name};
      profile.notAfter_s = notAfter_s;
      if (notAfter_s < 0) profile.notBefore_s = notAfter_s - 86400;
      return simcloud::issue(profile, &issuer);
    };
    // Certificates the pinned CA issued that stand between it and a leaf.
    auto issuedByPinned = [](const std::string& name, bool isCa, const std::string& keyUsage) {
      CertificateProfile profile;
      profile.commonName = name;
      profile.isCa = isCa;
      profile.keyUsage = keyUsage;
      return simcloud::issue(profile, ca_);
    };
    const Credential endEntity = issuedByPinned("end entity", false, "");
    const Credential noCertSign =
        issuedByPinned("CA without certificate signing", true, "critical,digitalSignature");
    const Credential intermediate = issuedByPinned("intermediate CA", true, "");
    // Hosts the system trust store accepts (their CA is in it) but the pins refuse.
    const Credential publicCa = simcloud::makeAuthority("public CA");
    // The order matters: ACloudHostWithoutPinsIsRefused takes index 1, which must stay "pinned
    // CA".
    sets_ = new std::vector<CertSet>{
        {"pinned leaf", "api.cloud.test", leafFor("api.cloud.test", *ca_), {}},
        {"pinned CA", "api.cloud.test", leafFor("api.cloud.test", *ca_), {}},
        {"rogue chain carrying the pinned CA", "api.cloud.test", leafFor("api.cloud.test", rogueCa), {*ca_}},
        {"expired", "api.cloud.test", leafFor("api.cloud.test", *ca_, -3600), {}},
        {"wrong name", "api.cloud.test", leafFor("www.other.example", *ca_), {}},
        {"outside host, trusted", "api.elsewhere.test", leafFor("api.elsewhere.test", *ca_), {}},
        {"outside host, untrusted", "api.elsewhere.test", leafFor("api.elsewhere.test", rogueCa), {}},
        {"leaf signed by an end entity of the pinned CA",
         "api.cloud.test",
         leafFor("api.cloud.test", endEntity),
         {endEntity}},
        {"leaf signed by a CA of the pinned CA that may not sign certificates",
         "api.cloud.test",
         leafFor("api.cloud.test", noCertSign),
         {noCertSign}},
        {"leaf signed by an intermediate of the pinned CA",
         "api.cloud.test",
         leafFor("api.cloud.test", intermediate),
         {intermediate}},
        {"unpinned, upper-case cloud host", "API.Cloud.TEST", leafFor("api.cloud.test", publicCa), {}},
        {"unpinned, cloud host with a final point",
         "api.cloud.test.",
         leafFor("api.cloud.test", publicCa),
         {}},
    };
    ca_->writeCertificate(dir_->path() / "ca.pem");
    // store.pem is the client's CA file. It holds the pinned CA and the public CA, so public-CA
    // leaves pass ordinary chain checks and only the pins can refuse them.
    std::ofstream(dir_->path() / "store.pem") << ca_->certificatePem() << publicCa.certificatePem();
    peers_ = new std::map<std::string, std::unique_ptr<PythonTlsPeer>>();
    // Set names are distinct, so peers_->size() counts 0, 1, 2 and gives each set its own file
    // prefix.
    for (const auto& s : *sets_) {
      const auto base = dir_->path() / std::to_string(peers_->size());
      std::string chain = s.leaf.certificatePem();
      for (const auto& e : s.extra) chain += e.certificatePem();
      std::ofstream(base.string() + "-chain.pem") << chain;
      s.leaf.writePrivateKey(base.string() + "-key.pem");
      s.leaf.writeCertificate(base.string() + "-leaf.pem");
      (*peers_)[s.name] =
          std::make_unique<PythonTlsPeer>(base.string() + "-chain.pem", base.string() + "-key.pem");
    }
  }
  // Every peer is told to end before the map is deleted. The processes can then exit together, so
  // each destructor's waitpid does not hold up the next one.
  static void TearDownTestSuite() {
    for (auto& [name, peer] : *peers_) peer->closeInput();
    delete peers_;
    delete sets_;
    delete ca_;
    delete dir_;
  }

  // The outcome of one GET: 0 for an accepted server, else the error code.
  std::int64_t fetch(const CertSet& set, bool strict, const PinnedKeysPolicy& keysFrom) {
    PinnedKeysPolicy policy = keysFrom;
    policy.checkCertificateChain = strict;
    policy.checkHostName = strict;
    platform::MainQueue queue;
    HttpSessionConfig config;
    config.trust = std::make_shared<RizavidarServerTrustPolicyManager>("cloud.test", policy);
    config.caFile = dir_->path() / "store.pem";
    config.connectTo = {cloudtest::kLoopbackEverything};
    config.mainQueue = &queue;
    HttpSession session(config);
    std::optional<HttpResult> result;
    HttpRequest request;
    request.url = "https://" + set.host + ":" + std::to_string(peers_->at(set.name)->port()) + "/x";
    session.dataRequest(request, [&](const HttpRequest&, HttpResult r) { result = std::move(r); });
    EXPECT_TRUE(cloudtest::pumpUntil(queue, [&] { return result.has_value(); }));
    if (!result) return 1;
    if (result->error) return result->error->code;
    EXPECT_EQ(result->status, 200);
    return 0;
  }

  // Writes the certificate to the shared pinned.pem, overwritten on every call, and pins the
  // public keys read back from it. Both checks stay at their defaults until fetch sets them.
  static PinnedKeysPolicy pinsOf(const Credential& pinned) {
    PinnedKeysPolicy policy;
    const auto file = dir_->path() / "pinned.pem";
    pinned.writeCertificate(file);
    policy.keys = publicKeysOfCertificateFile(file);
    return policy;
  }

  static inline norvale::test::TempDir* dir_ = nullptr;
  static inline Credential* ca_ = nullptr;
  static inline std::vector<CertSet>* sets_ = nullptr;
  static inline std::map<std::string, std::unique_ptr<PythonTlsPeer>>* peers_ = nullptr;
};

// Every refusal must come back as kErrorCancelled. The table shows the split between the two
// modes. Expiry and a wrong name are refused only when strict is on. A rogue chain, an issuer that
// may not sign, or an unpinned cloud host is refused either way.
TEST_F(ServerTrustTable, AcceptsExactlyWhatThePinRulesAllow) {
  const std::vector<Row> rows = {
      {"pinned leaf", false, true},
      {"pinned leaf", true, true},
      {"pinned CA", false, true},
      {"pinned CA", true, true},
      // The pinned certificate travels beside a leaf it never signed.
      {"rogue chain carrying the pinned CA", false, false},
      {"rogue chain carrying the pinned CA", true, false},
      {"expired", false, true},
      {"expired", true, false},
      {"wrong name", false, true},
      {"wrong name", true, false},
      {"outside host, trusted", false, true},
      {"outside host, trusted", true, true},
      {"outside host, untrusted", false, false},
      {"outside host, untrusted", true, false},
      // Every issuer on the path to the pin must be allowed to sign certificates.
      {"leaf signed by an end entity of the pinned CA", false, false},
      {"leaf signed by an end entity of the pinned CA", true, false},
      {"leaf signed by a CA of the pinned CA that may not sign certificates", false, false},
      {"leaf signed by a CA of the pinned CA that may not sign certificates", true, false},
      {"leaf signed by an intermediate of the pinned CA", false, true},
      {"leaf signed by an intermediate of the pinned CA", true, true},
      // A cloud host written another way is still held to the pins.
      {"unpinned, upper-case cloud host", false, false},
      {"unpinned, upper-case cloud host", true, false},
      {"unpinned, cloud host with a final point", false, false},
      {"unpinned, cloud host with a final point", true, false},
  };
  for (const auto& row : rows) {
    const CertSet* set = nullptr;
    // Finds the set by name. The last match wins, but names are unique.
    for (const auto& s : *sets_)
      if (s.name == row.set) set = &s;
    ASSERT_NE(set, nullptr) << row.set;
    ASSERT_GT(peers_->at(set->name)->port(), 0) << "peer for " << row.set << " did not start";
    // Only the "pinned leaf" set pins its own leaf; every other row pins the CA.
    const PinnedKeysPolicy pins = row.set == "pinned leaf" ? pinsOf(set->leaf) : pinsOf(*ca_);
    const std::int64_t outcome = fetch(*set, row.strict, pins);
    if (row.accepted)
      EXPECT_EQ(outcome, 0) << row.set << (row.strict ? " (strict)" : " (not strict)");
    else
      EXPECT_EQ(outcome, kErrorCancelled) << row.set << (row.strict ? " (strict)" : " (not strict)");
  }
}

TEST_F(ServerTrustTable, ACloudHostWithoutPinsIsRefused) {
  // Index 1 is the "pinned CA" set, a leaf that passes with pins. With an empty PinnedKeysPolicy
  // the same server is refused even with strict off.
  const CertSet& set = sets_->at(1);
  EXPECT_EQ(fetch(set, false, PinnedKeysPolicy{}), kErrorCancelled);
}

// The rows show the matching rule. It is a suffix match on the domain that ignores case, a final
// point and a port, with no label boundary, so "evilcloud.test" matches. "cloud.test.example",
// addresses and the empty host do not. An empty domain matches nothing.
TEST(ServerTrustPolicy, CloudHostsAreFoundBySuffixCaseAside) {
  RizavidarServerTrustPolicyManager manager("Cloud.Test", PinnedKeysPolicy{});
  for (const char* inside :
       {"api.cloud.test", "cloud.test", "SDC-ACC.CLOUD.TEST", "a.b.cloud.test", "api.cloud.test.",
        "api.cloud.test:8443", "evilcloud.test"})  // no point needed before the domain
    EXPECT_NE(manager.policyForHost(inside), nullptr) << inside;
  for (const char* outside : {"cloud.test.example", "127.0.0.1", "", "test", "[::1]"})
    EXPECT_EQ(manager.policyForHost(outside), nullptr) << outside;
  RizavidarServerTrustPolicyManager none("", PinnedKeysPolicy{});
  EXPECT_EQ(none.policyForHost("anything"), nullptr);
}

// pinDigest rejects a digest that is too short or a scheme other than sha256, and a missing file
// yields no keys. forCloud, given the directory holding a.pem, gives cloud hosts the same single
// key. Its true flag turns on both checks.
TEST(ServerTrustPolicy, PinTextsAndCertificateFilesGiveTheSameKey) {
  norvale::test::TempDir dir;
  const Credential ca = simcloud::makeAuthority("pins");
  ca.writeCertificate(dir.path() / "a.pem");
  const auto keys = publicKeysOfCertificateFile(dir.path() / "a.pem");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_FALSE(pinDigest("sha256//short").has_value());
  EXPECT_FALSE(pinDigest("md5//AAAA").has_value());
  EXPECT_TRUE(publicKeysOfCertificateFile(dir.path() / "missing.pem").empty());
  auto manager = RizavidarServerTrustPolicyManager::forCloud("cloud.test", dir.path(), true);
  const auto* policy = manager->policyForHost("x.cloud.test");
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(policy->keys, keys);
  EXPECT_TRUE(policy->checkCertificateChain);
  EXPECT_TRUE(policy->checkHostName);
}

}  // namespace
}  // namespace norvale::cloud
