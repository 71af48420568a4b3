// Request signing: known-answer vectors, the canonical text's edge cases and
// the headers, each checked by the simulated cloud's own verifier.
#include "cloud/net_adapter.h"

#include <regex>

#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "simcloud/signature_check.h"

namespace norvale::cloud {
namespace {

// Two hex digits become one byte; a trailing odd digit is dropped, and stoi throws on a non-hex
// digit.
std::string fromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Base64 (RFC 4648) of hex bytes, made URL-safe without padding.
std::string urlBase64OfHex(std::string_view hex) {
  // The URL-safe alphabet puts - and _ where standard Base64 has + and /.
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const std::string b = fromHex(hex);
  std::string out;
  std::size_t i = 0;
  // Each full group of three bytes becomes four characters.
  for (; i + 2 < b.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(b[i]) << 16) | (static_cast<unsigned char>(b[i + 1]) << 8) |
                 static_cast<unsigned char>(b[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(a[(v >> s) & 63]);
  }
  // A 32-byte MAC leaves two bytes after ten full groups, which give three more characters: 40 + 3
  // = 43.
  if (b.size() - i == 2) {
    unsigned v = (static_cast<unsigned char>(b[i]) << 16) | (static_cast<unsigned char>(b[i + 1]) << 8);
    for (int s = 18; s >= 6; s -= 6) out.push_back(a[(v >> s) & 63]);
  }
  return out;
}

TEST(NetAdapterDigests, MatchRfc4231AndFips180) {
  struct Vector {
    std::string key, data, macHex;
  };
  // RFC 4231 test cases 1, 2, 3, 4, 6 and 7 (HMAC-SHA-256).
  const std::vector<Vector> vectors = {
      {fromHex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
       "to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& v : vectors) {
    // The data comes first and the key second.
    const std::string mac = NetAdapter::hmacSha256(v.data, v.key);
    EXPECT_EQ(mac, urlBase64OfHex(v.macHex)) << v.data;
    EXPECT_EQ(mac.size(), 43u);
    // The cloud's verifier computes the same.
    EXPECT_EQ(simcloud::hmacSha256UrlBase64(v.data, v.key), mac);
  }
  // The plain digest is lowercase hex, unlike the Base64 MAC.
  EXPECT_EQ(NetAdapter::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(NetAdapter::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // An empty key is a valid HMAC key.
  EXPECT_EQ(NetAdapter::hmacSha256("x", "").size(), 43u);
}

TEST(NetAdapterCanonical, FollowsTheSigningRules) {
  struct Case {
    const char* name;
    NetHTTPMethod method;
    std::optional<OrderedJson> parameter;
    QueryItems query;
    std::string expected;
  };
  // A POST without a parameter hashes the text "{}".
  const std::string emptyBodyHash = NetAdapter::sha256("{}");
  // The canonical text is method, path, sorted percent-encoded query, then a body-hash line for
  // POST only. Sorting is by code point, so "B" (0x42) comes before "a" (0x61), and a space is
  // encoded as %20.
  const std::vector<Case> cases = {
      {"post without query or body",
       NetHTTPMethod::post,
       std::nullopt,
       {},
       "POST\n/api/v1/x\n" + emptyBodyHash + "\n"},
      {"query sorted and encoded",
       NetHTTPMethod::post,
       std::nullopt,
       {{"b", "2"}, {"a", "x y"}},
       "POST\n/api/v1/x\na=x%20y&b=2\n" + emptyBodyHash + "\n"},
      {"code-point order",
       NetHTTPMethod::get,
       std::nullopt,
       {{"a", "1"}, {"B", "2"}},
       "GET\n/api/v1/x\nB=2&a=1\n"},
      {"get has no hash line", NetHTTPMethod::get, OrderedJson{{"k", "v"}}, {}, "GET\n/api/v1/x\n"},
      {"slash hashed plainly",
       NetHTTPMethod::post,
       OrderedJson{{"p", "a/b"}},
       {},
       "POST\n/api/v1/x\n" + NetAdapter::sha256(R"({"p":"a/b"})") + "\n"},
  };
  for (const auto& c : cases) {
    // The canonical path is /api/ plus the operation path, even though this base URL has no /api
    // segment.
    NetAdapter adapter("https://h", "v1/x", c.method, c.parameter, c.query);
    EXPECT_EQ(adapter.canonicalRequest(), c.expected) << c.name;
  }
  EXPECT_EQ(NetAdapter::queryString(std::nullopt), "");
  // The signed text is the algorithm name, the millisecond timestamp and a 64-digit hex hash of
  // the canonical text.
  const std::string s = NetAdapter::stringToSign("1700000000123", "POST\n/api/v1/x\n");
  EXPECT_TRUE(std::regex_match(s, std::regex("HMAC-SHA256\n1700000000123\n[0-9a-f]{64}"))) << s;
  // The body on the wire escapes the slash the hash does not.
  EXPECT_EQ(wireBodyText(OrderedJson{{"p", "a/b"}}), R"({"p":"a\/b"})");
}

TEST(NetAdapterHeaders, LanguagesAreWeightedAndCutAtSix) {
  // Weights fall by 0.1 from 1.0; only the first six languages are kept, and an empty list gives
  // an empty header.
  EXPECT_EQ(NetAdapter::acceptLanguage({"en-US", "de-DE"}), "en-US;q=1.0, de-DE;q=0.9");
  EXPECT_EQ(NetAdapter::acceptLanguage({}), "");
  const std::string eight = NetAdapter::acceptLanguage({"a", "b", "c", "d", "e", "f", "g", "h"});
  EXPECT_EQ(eight, "a;q=1.0, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5");
}

// Rebuilds the client request in the shape the verifier reads; header names are lowercased before
// they are stored.
simcloud::ReceivedRequest asReceived(const HttpRequest& r, std::string path, std::string rawQuery) {
  simcloud::ReceivedRequest out;
  out.method = r.method;
  out.path = std::move(path);
  out.rawQuery = std::move(rawQuery);
  out.body = r.body.value_or("");
  for (const auto& [k, v] : r.headers) {
    std::string lower = k;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.headers[lower] = v;
  }
  return out;
}

TEST(NetAdapterHeaders, SignedRequestsVerifyIndependently) {
  cloudtest::TestIdentity clock;
  // 1700000000.1234 s must show up as 1700000000123 ms in the signature header.
  clock.now_s->store(1700000000.1234);
  ClientIdentity::install(std::make_shared<ClientIdentity>(clock.identity()));
  auto session = std::make_shared<cloudtest::FakeCloudSession>();
  // Installed process-wide and removed at the end of the test.
  installCloudSession(session);

  struct Case {
    const char* name;
    std::optional<std::string> signToken;
    std::optional<std::string> access;
    NetHTTPMethod method;
    std::optional<OrderedJson> parameter;
    QueryItems query;
    std::string rawQuery;
  };
  const std::vector<Case> cases = {
      {"before any sign-in", std::nullopt, std::nullopt, NetHTTPMethod::post, OrderedJson::object(), {}, ""},
      {"signed in",
       "sign-key",
       "access-1",
       NetHTTPMethod::post,
       OrderedJson{{"meta", {{"b", 1}}}, {"data", {{"url", "https://x/y"}, {"n", 1.5}, {"t", "\xc3\xa9"}}}},
       {},
       ""},
      {"with query",
       "sign-key",
       "access-1",
       NetHTTPMethod::post,
       OrderedJson::object(),
       {{"proxy", "10.0.0.2/x"}},
       "proxy=10.0.0.2/x"},
      {"get", "k", "a", NetHTTPMethod::get, std::nullopt, {}, ""},
  };
  for (const auto& c : cases) {
    // With no sign token the session has no record, and the verifier below accepts the request
    // with an empty key.
    if (c.signToken) {
      OauthModel r;
      r.signToken = c.signToken;
      session->oauth = r;
    } else {
      session->oauth.reset();
    }
    session->access = c.access;
    NetAdapter adapter("https://h.cloud.test/api", "v1/op", c.method, c.parameter, c.query);
    HttpRequest request;
    request.method = c.method == NetHTTPMethod::post ? "POST" : "GET";
    request.url = "https://h.cloud.test/api/v1/op";
    if (c.parameter) request.body = wireBodyText(*c.parameter);
    // A stale Authorization must be replaced by "Bearer " plus the current access token, which is
    // just "Bearer " when there is none.
    request.setHeader("Authorization", "stale");
    const HttpRequest signed_ = adapter.adapt(request);
    EXPECT_EQ(signed_.url, request.url) << c.name;
    EXPECT_EQ(signed_.body, request.body) << c.name;
    ASSERT_NE(signed_.header("Authorization"), nullptr);
    EXPECT_EQ(*signed_.header("Authorization"), "Bearer " + c.access.value_or("")) << c.name;
    EXPECT_EQ(*signed_.header("Accept-Encoding"), "gzip");
    EXPECT_EQ(*signed_.header("Accept-Language"), "en-US;q=1.0, de-DE;q=0.9");
    EXPECT_EQ(*signed_.header("x-agent-token"), "0123ABCD-0000-4000-8000-00000000CAFE");
    const std::string sig = *signed_.header("X-UAC-Signature");
    // The header is scheme, millisecond timestamp and a 43-character URL-safe MAC, joined by
    // semicolons.
    EXPECT_TRUE(std::regex_match(sig, std::regex("UAC1-HMAC-SHA256;1700000000123;[A-Za-z0-9_-]{43}"))) << sig;
    const auto verdict =
        simcloud::checkSignature(asReceived(signed_, "/api/v1/op", c.rawQuery), c.signToken.value_or(""));
    EXPECT_TRUE(verdict.valid) << c.name << ": " << verdict.problem;
    // The wrong key fails.
    EXPECT_FALSE(simcloud::checkSignature(asReceived(signed_, "/api/v1/op", c.rawQuery), "other").valid);
  }
  // Cleared so later tests do not inherit the session or the identity.
  installCloudSession(nullptr);
  ClientIdentity::install(nullptr);
}

}  // namespace
}  // namespace norvale::cloud
