/*
 * Builds the wire request from a request description, sends it through the client's session and
 * turns the finished exchange into JSON or an error for the typed completions. urlText joins host,
 * path and a strictly encoded query through libcurl's URL parser; exchange writes the JSON body,
 * lets the signer adapt the request, logs each outcome and calls the completion once, even when
 * the body could not be written.
 */
#include "cloud/af_net_client.h"

#include <curl/curl.h>

#include "cloud/net_adapter.h"
#include "cloud/request_log.h"
#include "cloud/session_defaults.h"
#include "foundation/dlog.h"
#include "foundation/string_helpers.h"

namespace norvale::cloud {

namespace {

// Percent-encodes everything but the unreserved characters; the empty text
// for text that is not UTF-8, as urlEncoded gives.
std::string queryComponent(std::string_view text) {
  // Escapes every byte left by urlEncoded outside letters, digits, "-._~" and "%", so "a&b=c" ends
  // as "a%26b%3Dc"; existing "%" escapes pass through.
  std::string out = urlEncoded(text);
  std::string strict;
  strict.reserve(out.size());
  for (char c : out) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
    if (unreserved) {
      strict.push_back(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto u = static_cast<unsigned char>(c);
      strict += {'%', kHex[u >> 4], kHex[u & 0x0F]};
    }
  }
  return strict;
}

}  // namespace

AFNetClient::AFNetClient() : AFNetClient(defaultSessionConfig()) {}

AFNetClient::AFNetClient(HttpSessionConfig config)
    : afManager_(std::make_shared<HttpSession>(std::move(config))) {}

std::string AFNetClient::urlText(const NetRequest& request) {
  std::string url = request.host();
  if (!request.path().empty()) url += "/" + request.path();
  if (request.query().empty()) return url;
  // Each key and value is encoded as one query component: an address given
  // as a value ("proxy") keeps its own "&", "=", "?" and "#" inside it.
  std::string query;
  for (const auto& [key, value] : request.query()) {
    if (!query.empty()) query += '&';
    query += queryComponent(key) + "=" + queryComponent(value);
  }
  // If curl_url or either set call fails, out stays empty.
  CURLU* u = curl_url();
  std::string out;
  if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_QUERY, query.c_str(), 0) == CURLUE_OK) {
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full) {
      out = full;
      curl_free(full);
    }
  }
  if (u) curl_url_cleanup(u);
  return out;
}

void AFNetClient::exchange(const NetRequest& request, std::string_view methodName,
                           std::shared_ptr<RequestAdapter> signer, std::function<void(JsonOutcome)> done) {
  HttpRequest http;
  http.method = request.method() == NetHTTPMethod::post ? "POST" : "GET";
  http.url = urlText(request);
  // Captured by value in finish so the log line can show the parameters when the reply arrives; a
  // request without parameters logs an empty object.
  const OrderedJson parameters = request.parameter().value_or(OrderedJson::object());
  std::optional<std::string> unwritable;
  if (request.parameter()) {
    std::string body = wireBodyText(*request.parameter());
    // An empty body text marks parameters that could not be serialized; the request is then failed
    // instead of sent.
    if (body.empty()) unwritable = "The parameters could not be written as JSON.";
    http.body = std::move(body);
    http.setHeader("Content-Type", "application/json");
  }
  auto finish = [parameters, name = std::string(methodName), done = std::move(done)](const HttpRequest& sent,
                                                                                     HttpResult result) {
    JsonOutcome out;
    // A transport error keeps its own code; otherwise readReplyBody chooses between JSON and an
    // error from the body and the HTTP status.
    if (result.error) {
      out.error = ErrorModel(result.error->code, result.error->message);
    } else {
      BodyJson body = readReplyBody(result.body, result.status);
      out.json = std::move(body.json);
      out.error = std::move(body.error);
    }
    if (out.error)
      DLog(failureLogMessage(sent.method, sent.url, parameters, out.error->eCode, out.error->eMessage),
           __FILE__, name, __LINE__);
    else
      DLog(successLogMessage(sent.method, sent.url, parameters, *out.json), __FILE__, name, __LINE__);
    done(std::move(out));
  };
  if (unwritable) {
    // Nothing goes out; the caller still gets its one completion.
    http.body.reset();
    afManager_->deliverFailure(std::move(http), TransportError{kErrorUnknown, *unwritable},
                               std::move(finish));
    return;
  }
  // The signer sees the request with URL, body and Content-Type already set, and its result is
  // what is sent.
  if (signer) http = signer->adapt(std::move(http));
  afManager_->dataRequest(std::move(http), std::move(finish));
}

}  // namespace norvale::cloud
