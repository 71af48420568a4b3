/*
 * Re-implements the cloud side of request signing so tests can check what the client sends.
 * checkSignature first validates the "X-UAC-Signature" header
 * ("UAC1-HMAC-SHA256;<timestamp>;<signature>") and the presence of the other four headers. It then
 * rebuilds a canonical text from method, path, canonical query and body hash. It hashes that text,
 * wraps it with the timestamp, and compares an HMAC-SHA256 under the sign key with the given
 * signature. canonicalQuery uses the decode, sort and re-encode helpers. sha256Hex and
 * hmacSha256UrlBase64 produce the two encodings the scheme uses. The result is a SignatureVerdict
 * carrying either valid or a readable problem.
 */
#include "simcloud/signature_check.h"

#include <algorithm>
#include <vector>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace norvale::simcloud {

namespace {

std::string percentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only a '%' followed by two hex digits is decoded; anything else is copied byte by byte, so
    // "%zz" stays literal.
    if (s[i] == '%' && i + 2 < s.size()) {
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
      };
      const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// The query character set of the signing rules: letters, digits and
// -._~!$&'()*+,;=:@/? stay; every other byte is written %XX.
std::string percentEncode(std::string_view s) {
  static const std::string_view keep = "-._~!$&'()*+,;=:@/?";
  std::string out;
  // Bytes are taken as unsigned so that UTF-8 bytes of 0x80 and above index the hex digits
  // correctly, e.g. 0xC3 becomes "%C3".
  for (unsigned char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        keep.find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else {
      static const char* digits = "0123456789ABCDEF";
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

std::string header(const ReceivedRequest& r, const std::string& name) {
  auto it = r.headers.find(name);
  return it == r.headers.end() ? std::string() : it->second;
}

}  // namespace

std::string sha256Hex(std::string_view text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The output is lowercase hex, 64 characters for SHA-256.
  EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(digits[md[i] >> 4]);
    out.push_back(digits[md[i] & 15]);
  }
  return out;
}

std::string hmacSha256UrlBase64(std::string_view text, std::string_view key) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  static const char empty = 0;
  // An empty key still gets a non-null pointer, with length 0, so HMAC is never handed the data
  // pointer of an empty view.
  HMAC(EVP_sha256(), key.empty() ? &empty : key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &len);
  // The output is the URL-safe base64 alphabet with no '=' padding. A 32-byte MAC gives 10 full
  // groups (40 characters) plus 3 characters for the 2 leftover bytes, 43 in all.
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned int i = 0;
  for (; i + 3 <= len; i += 3) {
    const unsigned v = (mac[i] << 16) | (mac[i + 1] << 8) | mac[i + 2];
    for (int s = 18; s >= 0; s -= 6) out.push_back(alphabet[(v >> s) & 63]);
  }
  // One leftover byte yields two characters and two bytes yield three, matching the padded lengths
  // with the '=' removed.
  if (len - i == 1) {
    const unsigned v = mac[i] << 16;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
  } else if (len - i == 2) {
    const unsigned v = (mac[i] << 16) | (mac[i + 1] << 8);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
  }
  return out;
}

std::string canonicalQuery(std::string_view rawQuery) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // An empty query gives "". A trailing '&' produces one more empty item, which becomes the pair
  // ("", "") and renders as "=".
  while (start <= rawQuery.size() && !rawQuery.empty()) {
    std::size_t end = rawQuery.find('&', start);
    if (end == std::string_view::npos) end = rawQuery.size();
    std::string_view item = rawQuery.substr(start, end - start);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      pairs.emplace_back(percentDecode(item), "");
    else
      pairs.emplace_back(percentDecode(item.substr(0, eq)), percentDecode(item.substr(eq + 1)));
    start = end + 1;
  }
  // Sorting is by decoded key only, and stable, so duplicate keys keep their order. Example:
  // "b=2&a=%7e&a=1" becomes "a=~&a=1&b=2".
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [k, v] : pairs) {
    if (!out.empty()) out += '&';
    out += percentEncode(k) + "=" + percentEncode(v);
  }
  return out;
}

SignatureVerdict checkSignature(const ReceivedRequest& r, std::string_view signKey) {
  SignatureVerdict verdict;
  const std::string sig = header(r, "x-uac-signature");
  const std::string prefix = "UAC1-HMAC-SHA256;";
  if (sig.rfind(prefix, 0) != 0) {
    verdict.problem = "X-UAC-Signature missing or malformed: '" + sig + "'";
    return verdict;
  }
  const std::string rest = sig.substr(prefix.size());
  // Only the first ';' after the prefix splits timestamp from signature; any later ';' stays part
  // of the signature and fails the comparison.
  const std::size_t semi = rest.find(';');
  if (semi == std::string::npos) {
    verdict.problem = "X-UAC-Signature without signature part";
    return verdict;
  }
  verdict.timestamp = rest.substr(0, semi);
  const std::string given = rest.substr(semi + 1);
  // The timestamp must be non-empty decimal digits; its age is not checked.
  if (verdict.timestamp.empty() || !std::all_of(verdict.timestamp.begin(), verdict.timestamp.end(),
                                                [](char c) { return c >= '0' && c <= '9'; })) {
    verdict.problem = "time stamp is not decimal";
    return verdict;
  }
  for (const char* name : {"authorization", "accept-language", "accept-encoding", "x-agent-token"}) {
    if (!r.headers.count(name)) {
      verdict.problem = std::string("header missing: ") + name;
      return verdict;
    }
  }
  // A bearer without token arrives as "Bearer": header parsing drops the trailing blank.
  const std::string bearer = header(r, "authorization");
  if (bearer != "Bearer" && bearer.rfind("Bearer ", 0) != 0) {
    verdict.problem = "Authorization is not a bearer token";
    return verdict;
  }
  // Any method other than POST is signed as GET. The path must be the one the service sees, which
  // SimCloud supplies for mounted prefixes.
  std::string canonical = (r.method == "POST" ? "POST" : "GET") + std::string("\n") + r.path + "\n";
  // The query line appears only when there is a query, so a GET without one has exactly two lines.
  if (!r.rawQuery.empty()) canonical += canonicalQuery(r.rawQuery) + "\n";
  if (r.method == "POST") {
    // The signature covers the body with its escaped slashes written plainly.
    std::string plain;
    plain.reserve(r.body.size());
    // An empty POST body is hashed as "{}".
    const std::string_view body = r.body.empty() ? std::string_view("{}") : std::string_view(r.body);
    for (std::size_t i = 0; i < body.size(); ++i) {
      // Example: {"u":"a\/b"} is hashed as {"u":"a/b"}. A backslash not followed by '/' is kept.
      if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '/') {
        plain.push_back('/');
        ++i;
      } else {
        plain.push_back(body[i]);
      }
    }
    canonical += sha256Hex(plain) + "\n";
  }
  const std::string toSign = "HMAC-SHA256\n" + verdict.timestamp + "\n" + sha256Hex(canonical);
  const std::string expected = hmacSha256UrlBase64(toSign, signKey);
  if (expected != given) {
    // The canonical text goes into the problem so a failing test shows what the server signed.
    verdict.problem = "signature mismatch for canonical text:\n" + canonical;
    return verdict;
  }
  verdict.valid = true;
  return verdict;
}

}  // namespace norvale::simcloud
