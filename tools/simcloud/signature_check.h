#pragma once
// The cloud side of request signing, written apart from the client's code:
// rebuilds the canonical text from the request as received and checks the
// "X-UAC-Signature" header against the sign token the cloud issued.
//
// Pure functions; any thread.
#include <map>
#include <string>
#include <string_view>

namespace norvale::simcloud {

struct ReceivedRequest {
  std::string method;                          // "GET" or "POST"
  std::string path;                            // URL path as received, e.g. "/api/v1/app-startup"
  std::string rawQuery;                        // after "?", as received; empty for none
  std::string body;                            // as received
  std::map<std::string, std::string> headers;  // names in lower case
};

struct SignatureVerdict {
  bool valid = false;
  std::string problem;  // why not, for test messages
  std::string timestamp;
};

// Checks all five signed-request headers; `signKey` is the HMAC key.
SignatureVerdict checkSignature(const ReceivedRequest& request, std::string_view signKey);

// Helpers, exposed for their own tests.
std::string sha256Hex(std::string_view text);
std::string hmacSha256UrlBase64(std::string_view text, std::string_view key);
std::string canonicalQuery(std::string_view rawQuery);

}  // namespace norvale::simcloud
