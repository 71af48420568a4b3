// The diagnosis probe through the one sender: a GET of exactly the given
// address, read as a cloud reply. Only an https address on the cloud domain
// carries the session's signing headers and can end the session with 1008;
// any other server gets a plain GET and its 1008 is just an error.
#include <gtest/gtest.h>

#include "messages/diagnose_net_manager.h"
#include "messages_sim_cloud.h"

namespace norvale::messages {
namespace {

using simcloud::Recorded;
using simcloud::Reply;

class DiagnoseProbe : public testing::MessagesSimCloud {
 protected:
  void SetUp() override {
    MessagesSimCloud::SetUp();
    // Other servers present certificates of their own names from the trusted CA.
    for (const char* name : {"probe.other.test", "evilcloud.test"}) {
      simcloud::CertificateProfile profile;
      profile.commonName = name;
      profile.dnsNames = {name};
      world_.cloud->presentFor(name, simcloud::issue(profile, &world_.ca));
    }
  }
  void answer(const std::string& path, Reply reply) {
    world_.cloud->route(path, [reply](const Recorded&) { return reply; });
  }
  // Probes and waits for the completion; none when it never came.
  std::optional<std::optional<cloud::ErrorModel>> probe(const std::string& url) {
    std::optional<std::optional<cloud::ErrorModel>> out;
    DiagnoseNetManager::shared().diagnoseUrl(url, [&](std::optional<cloud::ErrorModel> e) {
      EXPECT_FALSE(out) << "a second completion";
      out = std::move(e);
    });
    cloudtest::pumpUntil(world_.queue, [&] { return out.has_value() || world_.session->logouts > 0; });
    world_.queue.runUntilIdle();
    return out;
  }
  static std::string header(const Recorded& r, const std::string& name) {
    auto it = r.request.headers.find(name);
    return it == r.request.headers.end() ? std::string() : it->second;
  }
};

TEST_F(DiagnoseProbe, CloudAddressIsAGetOfExactlyThatAddressReadAsAReply) {
  struct Case {
    Reply reply;
    std::optional<std::int64_t> code;  // none: success
  } cases[] = {
      {Reply::json({{"ok", 1}}), std::nullopt},
      {Reply::ok({{"service", "uac"}, {"ok", true}}), std::nullopt},
      {Reply::json({{"ok", true}}), -1},  // neither "ok" status nor the number 1
      {Reply::error(1100, "no such service"), 1100},
  };
  for (const auto& c : cases) {
    answer("/api/probe", c.reply);
    const auto done = probe(at("sdc.cloud.test", "/api/probe?region=eu&x=1"));
    ASSERT_TRUE(done) << c.reply.body;
    EXPECT_EQ(done->has_value(), c.code.has_value()) << c.reply.body;
    if (*done && c.code) {
      EXPECT_EQ((*done)->eCode, *c.code);
    }
    const Recorded r = last();
    EXPECT_EQ(r.request.method, "GET");
    EXPECT_EQ(r.request.path, "/api/probe");
    EXPECT_EQ(r.request.rawQuery, "region=eu&x=1");
    EXPECT_TRUE(r.request.body.empty());
    // Signed as every cloud request is (the signer names the service path, which
    // a probe leaves empty), with the session's token.
    EXPECT_TRUE(header(r, "x-uac-signature").starts_with("UAC1-HMAC-SHA256;"));
    EXPECT_EQ(header(r, "authorization"), "Bearer " + world_.cloud->tokens().accessToken);
  }
}

TEST_F(DiagnoseProbe, CloudHostsSessionCodeEndsTheSession) {
  answer("/api/probe", Reply::error(1008, "session ended"));
  const auto done = probe(at("sdc.cloud.test", "/api/probe"));
  ASSERT_TRUE(done && done->has_value());  // the shared sender hands every caller its error
  EXPECT_EQ((*done)->eCode, 1008);
  EXPECT_EQ(world_.session->logouts, 1);
}

TEST_F(DiagnoseProbe, OtherServersGetNoSignatureAndCannotEndTheSession) {
  answer("/api/probe", Reply::error(1008, "session ended"));
  const std::string addresses[] = {
      at("probe.other.test", "/api/probe"),
      at("probe.other.test", "/api/probe?h=x.cloud.test"),
      "https://x.cloud.test@probe.other.test:" + std::to_string(world_.port) + "/api/probe",
      at("evilcloud.test", "/api/probe"),
      "http://sdc.cloud.test:" + std::to_string(world_.port) + "/api/probe",  // not TLS: never signed
  };
  for (const auto& url : addresses) {
    world_.cloud->clearRequests();
    const auto done = probe(url);
    ASSERT_TRUE(done) << url;
    ASSERT_TRUE(done->has_value()) << url;
    const auto sent = world_.cloud->requestsTo("/api/probe");
    if (url.starts_with("http://")) {
      EXPECT_TRUE(sent.empty()) << "plain HTTP reached the TLS server";
    } else {
      ASSERT_EQ(sent.size(), 1u) << url;
      EXPECT_EQ((*done)->eCode, 1008) << url;
      for (const char* name : {"x-uac-signature", "x-agent-token"})
        EXPECT_FALSE(sent[0].request.headers.contains(name)) << url << " carried " << name;
      // A user part in the address is the caller's own Basic credential, never the session's token.
      EXPECT_FALSE(header(sent[0], "authorization").starts_with("Bearer")) << url;
    }
  }
  EXPECT_EQ(world_.session->logouts, 0);
  EXPECT_TRUE(world_.session->loggedIn);
}

TEST_F(DiagnoseProbe, UnreachableAddressCompletesWithTheTransportError) {
  const auto done = probe("https://sdc.cloud.test:1/api/probe");
  ASSERT_TRUE(done && done->has_value());
  EXPECT_EQ((*done)->eCode, -1004);
  const auto bad = probe("not an address");
  ASSERT_TRUE(bad && bad->has_value());
  EXPECT_LT((*bad)->eCode, 0);
}

}  // namespace
}  // namespace norvale::messages
