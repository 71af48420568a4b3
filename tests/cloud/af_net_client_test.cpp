// The HTTP client against the simulated cloud: URLs, bodies, the envelope,
// every transport failure it maps, and its log line.
#include "cloud/af_net_client.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cloud/http_session.h"
#include "cloud/net_adapter.h"
#include "cloud_test_support.h"
#include "support/loopback_listener.h"

namespace norvale::cloud {
namespace {

using simcloud::Fault;
using simcloud::FaultKind;
using simcloud::Reply;

// Collects one completion: done lets the pump stop, and record and error are what the callback was
// handed.
struct Outcome {
  bool done = false;
  std::shared_ptr<SuccessResultModel> record;
  std::optional<ErrorModel> error;
};

class AFNetClientTest : public ::testing::Test {
 protected:
  // Sends the request, then pumps the shared queue until the callback has run; the callback holds
  // out by reference, so the pump must finish before out is returned, and giving up is recorded as
  // a failed expectation.
  Outcome call(AFNetClient& client, const DynamicUrlNetRequest<SuccessResultModel>& request) {
    Outcome out;
    client.send(request, [&](std::shared_ptr<SuccessResultModel> r, std::optional<ErrorModel> e) {
      out.done = true;
      out.record = std::move(r);
      out.error = std::move(e);
    });
    EXPECT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return out.done; }));
    return out;
  }
  // Builds a request against the simulated host named "sdc"; the default empty object goes out as
  // the body "{}".
  DynamicUrlNetRequest<SuccessResultModel> op(std::string path, OrderedJson body = OrderedJson::object()) {
    return DynamicUrlNetRequest<SuccessResultModel>(world.url("sdc"), std::move(path), std::move(body));
  }

  // The simulated cloud, its event queue and the session settings each test shares.
  cloudtest::CloudWorld world;
};

TEST_F(AFNetClientTest, UrlTextJoinsHostPathAndQuery) {
  DynamicUrlNetRequest<ResultModel> plain("https://h.test/api", "v1/app-startup", OrderedJson::object());
  // The base and the path are joined with one slash.
  EXPECT_EQ(AFNetClient::urlText(plain), "https://h.test/api/v1/app-startup");
  DynamicUrlNetRequest<ResultModel> noPath("https://h.test/probe?x=1", "", OrderedJson::object());
  // An empty path leaves the base untouched, its own query included.
  EXPECT_EQ(AFNetClient::urlText(noPath), "https://h.test/probe?x=1");
  DynamicUrlNetRequest<ResultModel> query("https://h.test/api", "v1/x", OrderedJson::object(),
                                          {{"a", "1 2"}});
  // The space in the value is percent-encoded as %20.
  EXPECT_EQ(AFNetClient::urlText(query), "https://h.test/api/v1/x?a=1%202");
  // An address given as a value keeps its own separators inside the value.
  DynamicUrlNetRequest<ResultModel> proxy("http://cam.lan:8080/api", "v1/group-list", OrderedJson::object(),
                                          {{"proxy", "http://10.0.0.2:80/a?b=c&d=e#f"}});
  std::string proxyUrl = AFNetClient::urlText(proxy);
  // Lower-casing lets the check hold whichever hex case the encoder uses.
  for (auto& c : proxyUrl)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));  // hex either case
  // Every ':', '/', '?', '=', '&' and '#' inside the value is escaped, so the whole address stays
  // one query value.
  EXPECT_EQ(proxyUrl,
            "http://cam.lan:8080/api/v1/group-list?proxy=http%3a%2f%2f10.0.0.2%3a80%2fa%3fb%3dc%26d%3de%23f");
  DynamicUrlNetRequest<ResultModel> broken("not a url", "v1/x", OrderedJson::object(), {{"a", "1"}});
  // A base that does not parse gives empty text.
  EXPECT_EQ(AFNetClient::urlText(broken), "");
}

TEST_F(AFNetClientTest, SendsTheBodyAndDecodesTheEnvelope) {
  world.cloud->route("/api/v1/ok", [](const simcloud::Recorded&) { return Reply::ok({{"value", true}}); });
  world.cloud->route("/api/v1/envelope-error", [](const simcloud::Recorded&) {
    // A 500 status that still carries a JSON envelope, whose code and message must reach the
    // error.
    return Reply::json({{"code", 1234}, {"message", "refused"}}, 500);
  });
  AFNetClient client(world.sessionConfig());

  auto ok = call(client, op("v1/ok", OrderedJson{{"url", "https://a/b"}}));
  ASSERT_FALSE(ok.error) << ok.error->eMessage;
  ASSERT_TRUE(ok.record);
  EXPECT_TRUE(ok.record->value);
  auto recorded = world.cloud->requestsTo("/api/v1/ok");
  ASSERT_EQ(recorded.size(), 1u);
  // The body is serialised with each slash escaped as "\/".
  EXPECT_EQ(recorded[0].request.body, R"({"url":"https:\/\/a\/b"})");
  EXPECT_EQ(recorded[0].request.headers["content-type"], "application/json");

  // A JSON envelope decides, whatever the status.
  auto env = call(client, op("v1/envelope-error"));
  ASSERT_TRUE(env.error);
  EXPECT_EQ(env.error->eCode, 1234);
  EXPECT_EQ(env.error->eMessage, "refused");

  // No parameter: no body at all; an empty one: "{}".
  DiagnoseNetRequest<SuccessResultModel> probe(world.url("sdc") + "/v1/ok", "");
  bool done = false;
  client.send(probe, [&](auto, auto) { done = true; });
  ASSERT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return done; }));
  recorded = world.cloud->requestsTo("/api/v1/ok");
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[1].request.method, "GET");
  EXPECT_EQ(recorded[1].request.body, "");
  call(client, op("v1/ok"));
  EXPECT_EQ(world.cloud->requestsTo("/api/v1/ok").back().request.body, "{}");
}

// A system without preferred languages gives an empty "Accept-Language",
// still one of the headers every signed request carries. The simulated
// cloud's parser drops empty fields, so a bare socket reads the request.
TEST_F(AFNetClientTest, EmptyHeaderValuesStillGoOut) {
  // Accepts one connection, reads until the end of the headers, answers 200 with an empty body and
  // closes, so the exact request bytes are kept.
  test::LoopbackListener listener(1);
  ASSERT_TRUE(listener.ok());
  std::string received;
  std::thread server([&] {
    const int c = accept(listener.fd(), nullptr, nullptr);
    if (c < 0) return;
    char buffer[4096];
    // Reads until the blank line that ends the headers, however recv splits them; it stops early
    // on close or error.
    while (received.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL keeps a client that has already gone from raising SIGPIPE in the test.
    send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    close(c);
  });

  HttpSession session(world.sessionConfig());
  HttpRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/probe";
  // An empty language list gives an empty value, which must still go out as "Accept-Language:"
  // with nothing after the colon.
  request.setHeader("Accept-Language", NetAdapter::acceptLanguage({}));
  request.setHeader("x-agent-token", "t");
  std::optional<HttpResult> result;
  session.dataRequest(request, [&](const HttpRequest&, HttpResult r) { result = std::move(r); });
  const bool answered = cloudtest::pumpUntil(world.queue, [&] { return result.has_value(); });
  // Joined before any assertion, so the thread never outlives received.
  server.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(result->status, 200);
  EXPECT_NE(received.find("\r\nAccept-Language:\r\n"), std::string::npos) << received;
  EXPECT_NE(received.find("\r\nx-agent-token: t\r\n"), std::string::npos) << received;
}

TEST_F(AFNetClientTest, FaultsBecomeTheirCodes) {
  struct Case {
    const char* name;
    Fault fault;
    // When the code is empty, the case must succeed; record says whether a decoded record must
    // arrive.
    std::optional<std::int64_t> code;  // none: success
    bool record;
  };
  // One route carries each fault in turn: a body that is not JSON is reported with code 200, an
  // HTML 502 page with 502, and a gzip body still decodes into a record.
  const std::vector<Case> cases = {
      {"session ended", {FaultKind::kLogout}, 1008, false},
      {"kicked", {FaultKind::kKicked}, 1011, false},
      {"code and message", {FaultKind::kCode, 77, "no"}, 77, false},
      {"ok 1", {FaultKind::kOkOne}, std::nullopt, false},
      {"not json", {FaultKind::kNotJson}, 200, false},
      {"html 502", {FaultKind::kHtml502}, 502, false},
      {"gzip", {FaultKind::kGzip}, std::nullopt, true},
      {"slow but in time", {FaultKind::kSlow, 0, "", 50}, std::nullopt, true},
      // Twice: curl sends once more on a fresh connection when a reused one
      // drops before any answer.
      {"connection reset", {FaultKind::kReset, 0, "", 0, 2}, kErrorNetworkConnectionLost, false},
  };
  world.cloud->route("/api/v1/f", [](const simcloud::Recorded&) { return Reply::ok({{"value", true}}); });
  AFNetClient client(world.sessionConfig());
  for (const auto& c : cases) {
    // Each case's fault replaces the previous one on the route before the call.
    world.cloud->fault("/api/v1/f", c.fault);
    auto out = call(client, op("v1/f"));
    if (c.code) {
      ASSERT_TRUE(out.error) << c.name;
      EXPECT_EQ(out.error->eCode, *c.code) << c.name << ": " << out.error->eMessage;
    } else {
      EXPECT_FALSE(out.error) << c.name << ": " << out.error->eMessage;
    }
    EXPECT_EQ(out.record != nullptr, c.record) << c.name;
  }
}

TEST_F(AFNetClientTest, TransportFailuresMapToTheirCodes) {
  auto config = world.sessionConfig();
  // A 100 ms limit against a route slowed far past it must end as a timeout.
  config.requestTimeout_ms = 100;
  AFNetClient client(config);
  world.cloud->fault("/api/v1/slow", {FaultKind::kSlow, 0, "", 2000});
  EXPECT_EQ(call(client, op("v1/slow")).error->eCode, kErrorTimedOut);

  DynamicUrlNetRequest<SuccessResultModel> empty("", "", OrderedJson::object());
  // An empty URL and, below, a non-HTTP scheme both fail as a bad URL.
  EXPECT_EQ(call(client, empty).error->eCode, kErrorBadURL);
  DynamicUrlNetRequest<SuccessResultModel> ftp("ftp://sdc.cloud.test", "x", OrderedJson::object());
  EXPECT_EQ(call(client, ftp).error->eCode, kErrorBadURL);

  // A loopback port with nobody listening.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  DynamicUrlNetRequest<SuccessResultModel> closed(
      "https://sdc.cloud.test:" + std::to_string(ntohs(addr.sin_port)), "x", OrderedJson::object());
  EXPECT_EQ(call(client, closed).error->eCode, kErrorCannotConnectToHost);
}

TEST_F(AFNetClientTest, LogsEachExchangeWithoutSecrets) {
  world.cloud->route("/api/v1/secret", [](const simcloud::Recorded&) {
    return Reply::ok({{"accessToken", "tok-SECRET-1"}, {"signToken", "sig-SECRET-2"}, {"name", "visible"}});
  });
  AFNetClient client(world.sessionConfig());
  ::testing::internal::CaptureStdout();
  // Every secret, in request data, reply fields and the failed call, carries "SECRET", so one
  // search proves none reached stdout.
  call(client,
       op("v1/secret", OrderedJson{{"data", {{"password", "pw-SECRET-3"}, {"refreshToken", "r-SECRET-4"}}}}));
  // The second exchange fails with an HTML 502, so the failure line is logged as well.
  world.cloud->fault("/api/v1/secret", {FaultKind::kHtml502});
  call(client, op("v1/secret", OrderedJson{{"accessToken", "a-SECRET-5"}}));
  DynamicUrlNetRequest<SuccessResultModel> list(world.url("sdc"), "v1/secret", OrderedJson::object());
  bool done = false;
  // arrSend logs under its own tag, checked below.
  client.arrSend(list, [&](auto, auto) { done = true; });
  cloudtest::pumpUntil(world.queue, [&] { return done; });
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("SECRET"), std::string::npos) << out;
  EXPECT_NE(out.find("send(_:_:)["), std::string::npos) << out;
  EXPECT_NE(out.find("arrSend(_:_:)["), std::string::npos) << out;
  // The request line carries the full URL with the port, followed by the parameters.
  EXPECT_NE(out.find("\nPOST: https://sdc.cloud.test:" + std::to_string(world.port) +
                     "/api/v1/secret\nParameters: "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"visible\""), std::string::npos) << out;
  EXPECT_NE(out.find("Error: Code=502 \""), std::string::npos) << out;
}

// Any server the client reaches writes the text it logs; nesting as deep as a
// reply can carry is logged whole, its secrets still taken out.
TEST_F(AFNetClientTest, DeeplyNestedRepliesAreLoggedWhole) {
  // Nesting 100,000 deep; the log must keep every level, not a truncated copy.
  constexpr std::size_t kDepth = 100'000;
  struct Case {
    const char* name;
    std::string body;
    std::string deepest;  // what the log shows at the bottom of the nest
  };
  std::string objects;
  for (std::size_t i = 0; i < kDepth; ++i) objects += "{\"a\":";
  // 100,000 wrappers of {"a": around a bottom object holding a token, then the matching closing
  // braces.
  objects += "{\"token\":\"tok-SECRET\",\"name\":\"bottom\"}" + std::string(kDepth, '}');
  // deepest is what the log shows near the bottom: for objects, the keys sorted name before token,
  // with the token redacted.
  const Case cases[] = {
      {"arrays", std::string(kDepth, '[') + "\"bottom\"" + std::string(kDepth, ']'),
       std::string(4, '[') + "\"bottom\"" + std::string(4, ']')},
      {"objects", objects, "{\"a\":{\"name\":\"bottom\",\"token\":\"<redacted>\"}}"},
  };
  AFNetClient client(world.sessionConfig());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.cloud->route("/api/v1/deep", [body = c.body](const simcloud::Recorded&) {
      return Reply{200, body};
    });
    ::testing::internal::CaptureStdout();
    const auto out = call(client, op("v1/deep"));
    const std::string log = ::testing::internal::GetCapturedStdout();
    // Neither body is an envelope, so the call ends in an error.
    ASSERT_TRUE(out.error);  // neither envelope is a record
    EXPECT_EQ(log.find("SECRET"), std::string::npos);
    const auto response = log.find("\nResponse: ");
    ASSERT_NE(response, std::string::npos) << log.substr(0, 300);
    const char open = c.body.front();
    const auto opened = static_cast<std::size_t>(
        std::count(log.begin() + static_cast<std::ptrdiff_t>(response), log.end(), open));
    // Counted from "Response: ": the arrays case has 100,000 '[', and the objects case has 100,000
    // wrappers plus the bottom object, 100,001 '{'.
    EXPECT_EQ(opened, kDepth + (open == '{' ? 1 : 0));
    EXPECT_NE(log.find(c.deepest), std::string::npos);
  }
}

}  // namespace
}  // namespace norvale::cloud

namespace norvale::cloud {
namespace {

TEST_F(AFNetClientTest, ABodyThatCannotBeWrittenIsNotSent) {
  AFNetClient client(world.sessionConfig());
  // "\xff\xfe" is not valid UTF-8, so the body cannot be written as JSON; the call fails as
  // unknown and nothing reaches the server.
  auto out = call(client, op("v1/bad", OrderedJson{{"name", std::string("\xff\xfe")}}));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->eCode, kErrorUnknown);
  EXPECT_EQ(world.cloud->countTo("/api/v1/bad"), 0u);
}

TEST_F(AFNetClientTest, ACancelledRequestEndsWithMinus999) {
  world.cloud->fault("/api/v1/slow", {FaultKind::kSlow, 0, "", 5000});
  HttpSession session(world.sessionConfig());
  std::optional<HttpResult> result;
  HttpRequest request;
  request.method = "POST";
  request.url = world.url("sdc") + "/v1/slow";
  request.body = "{}";
  const auto id =
      session.dataRequest(request, [&](const HttpRequest&, HttpResult r) { result = std::move(r); });
  // Cancelled straight after starting, before the slow reply; the completion still arrives,
  // carrying the cancelled code.
  session.cancel(id);
  ASSERT_TRUE(cloudtest::pumpUntil(world.queue, [&] { return result.has_value(); }));
  ASSERT_TRUE(result->error);
  EXPECT_EQ(result->error->code, kErrorCancelled);
}

}  // namespace
}  // namespace norvale::cloud
