#pragma once
// Signs one cloud request: five headers over the request the HTTP session has
// built, the URL and body left as they are.
//
//   Authorization    "Bearer " + the current access token
//   X-UAC-Signature  "UAC1-HMAC-SHA256;" + ts + ";" + HMAC-SHA256(string to sign,
//                    sign token), URL-safe Base64 without padding
//   Accept-Language  the first six preferred languages with weights 1.0 .. 0.5
//   Accept-Encoding  "gzip"
//   x-agent-token    the machine id
//
// The canonical text is the method, "/api/" + path, the sorted query (when
// there is one) and, for POST, the SHA-256 of the body text with every "\/"
// written "/"; each line ends in a line break. The string to sign is
// "HMAC-SHA256", ts and the SHA-256 of the canonical text on three lines,
// without a final line break. Signing never fails: a missing sign token keys
// the HMAC with the empty text, a missing access token leaves "Bearer ".
//
// One adapter per request; it copies the description's fields when created
// and reads the tokens, languages and clock when adapt() runs. Threads: any,
// one call at a time.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/http_session.h"
#include "cloud/json_mapping.h"
#include "cloud/net_http_method.h"
#include "cloud/net_request.h"

namespace norvale::cloud {

class NetAdapter final : public RequestAdapter {
 public:
  explicit NetAdapter(const NetRequest& request);
  NetAdapter(std::string host, std::string path, NetHTTPMethod method, std::optional<OrderedJson> parameter,
             QueryItems query);

  HttpRequest adapt(HttpRequest request) override;

  // The canonical request text of this adapter's fields.
  std::string canonicalRequest() const;

  static std::string queryString(const std::optional<QueryItems>& query);
  static std::string hmacSha256(std::string_view text, std::string_view key);
  static std::string sha256(std::string_view text);
  static std::string stringToSign(std::string_view timestamp, std::string_view canonical);
  static std::string acceptLanguage(const std::vector<std::string>& preferred);
  std::string agentName() const;
  std::string agentToken() const;

 private:
  std::string host_;
  std::string path_;
  NetHTTPMethod method_ = NetHTTPMethod::post;
  std::optional<OrderedJson> parameter_;
  QueryItems query_;
};

// The JSON text a request body goes out as: compact, keys in their own order,
// "/" written "\/"; the empty text when it cannot be written.
std::string wireBodyText(const OrderedJson& parameter);

}  // namespace norvale::cloud
