/*
 * Builds the signature and headers for one cloud request. adapt() takes the fields copied at
 * construction and builds the canonical text. It hashes that text with SHA-256 into the string to
 * sign, keys an HMAC-SHA256 with the session's sign token, and sets the headers on the request it
 * is given. The OpenSSL digest and the HMAC context are fetched once into function statics that
 * every adapter reuses. Each signature works on its own copy of the context, so adapters share no
 * mutable state.
 */
#include "cloud/net_adapter.h"

#include <algorithm>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>

#include "cloud/base_net_manager.h"
#include "cloud/client_identity.h"
#include "cloud/cloud_session.h"
#include "foundation/app_utils.h"
#include "foundation/string_helpers.h"

namespace norvale::cloud {

namespace {

// EVP_EncodeBlock writes padded Base64 and then a terminating NUL, so the buffer is the encoded
// length plus one, and it is cut to the count returned. For a 32-byte MAC that is 4 * 11 + 1 = 45
// bytes allocated and 44 kept.
std::string base64(const unsigned char* bytes, std::size_t n) {
  std::string out(4 * ((n + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(n));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// SHA-256 looked up once: naming the digest on every call makes OpenSSL
// search its providers for it each time, which costs more than hashing a
// request. The lookup is never released; the digest is shared by threads.
const EVP_MD* sha256Digest() {
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // When the fetch fails, the built-in SHA-256 is used instead, so every hashing call gets a
    // usable digest.
    return fetched ? fetched : EVP_sha256();
  }();
  return md;
}

// An HMAC context with SHA-256 chosen and no key yet, copied for each
// signature; shared by threads only through those copies.
const EVP_MAC_CTX* hmacSha256Template() {
  static EVP_MAC_CTX* const ctx = [] {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* c = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    EVP_MAC_free(mac);  // the context keeps its own reference
    // The array is writable because the parameter constructor takes a non-const pointer; a size of
    // 0 lets OpenSSL measure the text itself.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                                 OSSL_PARAM_construct_end()};
    // If the context can't be made or rejects the digest, the template is null, and it stays null
    // for the rest of the run.
    if (c && EVP_MAC_CTX_set_params(c, params) != 1) {
      EVP_MAC_CTX_free(c);
      c = nullptr;
    }
    return c;
  }();
  return ctx;
}

// Every two-character "\/" written "/".
std::string unescapeSlashes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Scans byte by byte and replaces a backslash only when a slash follows it. So "a\/b" becomes
  // "a/b", while "\n" or a lone trailing backslash is kept as it is.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '/') {
      out.push_back('/');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::string wireBodyText(const OrderedJson& parameter) { return AppUtils::jsonString(parameter); }

NetAdapter::NetAdapter(const NetRequest& request)
    : NetAdapter(request.host(), request.path(), request.method(), request.parameter(), request.query()) {}

NetAdapter::NetAdapter(std::string host, std::string path, NetHTTPMethod method,
                       std::optional<OrderedJson> parameter, QueryItems query)
    : host_(std::move(host)),
      path_(std::move(path)),
      method_(method),
      parameter_(std::move(parameter)),
      query_(std::move(query)) {}

// None gives the empty text. Each pair is written urlEncoded(key)=urlEncoded(value), and the pairs
// are joined with "&" in the map's key order.
std::string NetAdapter::queryString(const std::optional<QueryItems>& query) {
  if (!query) return {};
  // std::map keeps keys in byte order, which is code-point order for UTF-8.
  std::string out;
  for (const auto& [key, value] : *query) {
    if (!out.empty()) out += '&';
    out += urlEncoded(key) + "=" + urlEncoded(value);
  }
  return out;
}

// Lower-case hex, two characters per byte with the high nibble first, so the 32-byte digest
// becomes 64 characters.
std::string NetAdapter::sha256(std::string_view text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), md, &len, sha256Digest(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(2 * len, '0');
  for (unsigned int i = 0; i < len; ++i) {
    out[2 * i] = kHex[md[i] >> 4];
    out[2 * i + 1] = kHex[md[i] & 15];
  }
  return out;
}

std::string NetAdapter::hmacSha256(std::string_view text, std::string_view key) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  std::size_t len = 0;
  static const unsigned char kEmpty = 0;
  // An empty key still gets a non-null pointer, since the data() of an empty view may be null.
  const unsigned char* k = key.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(key.data());
  // A copy of the one context that already holds the digest; naming it
  // again would search the providers for it on every request.
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_dup(hmacSha256Template());
  // Each step runs only if the one before it succeeded. When any step fails, ok is false and the
  // one-shot HMAC below signs the same text with the same key.
  const bool ok =
      ctx && EVP_MAC_init(ctx, k, key.size(), nullptr) == 1 &&
      EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1 &&
      EVP_MAC_final(ctx, mac, &len, sizeof mac) == 1;
  EVP_MAC_CTX_free(ctx);
  if (!ok) {
    unsigned int oneShot = 0;
    HMAC(EVP_sha256(), k, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &oneShot);
    len = oneShot;
  }
  // The raw MAC is Base64-encoded here and then handed to safeUrlBase64Encode.
  return safeUrlBase64Encode(base64(mac, len));
}

std::string NetAdapter::stringToSign(std::string_view timestamp, std::string_view canonical) {
  // Three lines with no final line break: "HMAC-SHA256\n<ts>\n" followed by the 64 hex characters
  // of the canonical text's hash.
  return "HMAC-SHA256\n" + std::string(timestamp) + "\n" + sha256(canonical);
}

std::string NetAdapter::acceptLanguage(const std::vector<std::string>& preferred) {
  std::string out;
  // Takes at most six entries, with weights falling from 1.0 by tenths. ["en", "fr", "de"] gives
  // "en;q=1.0, fr;q=0.9, de;q=0.8", and a sixth entry would get q=0.5. An empty list gives the
  // empty text.
  for (std::size_t i = 0; i < preferred.size() && i < 6; ++i) {
    if (i) out += ", ";
    out += preferred[i] + ";q=" + (i == 0 ? std::string("1.0") : "0." + std::to_string(10 - i));
  }
  return out;
}

// Each call builds a fresh BaseNetManager and asks it.
std::string NetAdapter::agentName() const { return BaseNetManager().agentName(); }
std::string NetAdapter::agentToken() const { return BaseNetManager().agentToken(); }

std::string NetAdapter::canonicalRequest() const {
  // Any method other than post is written as GET.
  std::string text = method_ == NetHTTPMethod::post ? "POST\n" : "GET\n";
  text += "/api/" + path_ + "\n";
  // The query line appears only when there is a query, so an empty map adds no blank line.
  if (!query_.empty()) text += queryString(query_) + "\n";
  if (method_ == NetHTTPMethod::post) {
    // A POST without a parameter is hashed as an empty JSON object. The "\/" escapes in the wire
    // text are turned back into "/" before hashing.
    const OrderedJson body = parameter_ ? *parameter_ : OrderedJson::object();
    text += sha256(unescapeSlashes(wireBodyText(body))) + "\n";
  }
  return text;
}

HttpRequest NetAdapter::adapt(HttpRequest request) {
  const auto identity = ClientIdentity::current();
  const auto session = currentCloudSession();
  const std::string canonical = canonicalRequest();
  // The same ts goes into both the string to sign and the signature header, so both come from this
  // one reading of the clock.
  const std::string ts = milliStamp(identity->now());
  std::string key;
  // With no OAuth record, or a record without a sign token, the key stays empty.
  if (auto oauth = session->userOauth(); oauth && oauth->signToken) key = *oauth->signToken;
  const std::string signature = hmacSha256(stringToSign(ts, canonical), key);
  request.setHeader("Authorization", "Bearer " + session->accessToken());
  request.setHeader("X-UAC-Signature", "UAC1-HMAC-SHA256;" + ts + ";" + signature);
  request.setHeader("Accept-Language", acceptLanguage(identity->preferredLanguages()));
  request.setHeader("Accept-Encoding", "gzip");
  request.setHeader("x-agent-token", agentToken());
  return request;
}

}  // namespace norvale::cloud
