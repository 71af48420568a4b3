#include "cloud/request_log.h"

#include <array>

#include "foundation/string_helpers.h"

namespace norvale::cloud {

namespace {

constexpr std::string_view kRedacted = "<redacted>";

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

template <class J>
J redact(const J& value) {
  if (value.is_object()) {
    J out = J::object();
    for (auto it = value.begin(); it != value.end(); ++it)
      out[it.key()] = isSecretKey(it.key()) ? J(std::string(kRedacted)) : redact(it.value());
    return out;
  }
  if (value.is_array()) {
    J out = J::array();
    for (const auto& e : value) out.push_back(redact(e));
    return out;
  }
  return value;
}

}  // namespace

bool isSecretKey(std::string_view key) {
  static constexpr std::array<std::string_view, 9> kMarks = {"token",  "password", "passwd", "pwd",  "secret",
                                                             "key",    "signature", "nonce", "auth"};
  const std::string k = lower(key);
  for (auto mark : kMarks)
    if (k.find(mark) != std::string::npos) return true;
  return false;
}

std::string redactedText(const OrderedJson& value) {
  return redact(value).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string redactedText(const Json& value) {
  return redact(value).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string redactedUrl(std::string_view url) {
  const auto q = url.find('?');
  if (q == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, q + 1));
  std::string_view query = url.substr(q + 1);
  std::string_view fragment;
  if (auto h = query.find('#'); h != std::string_view::npos) {
    fragment = query.substr(h);
    query = query.substr(0, h);
  }
  bool first = true;
  for (const std::string_view item : splitAll(query, '&')) {
    if (!first) out += '&';
    first = false;
    const auto eq = item.find('=');
    if (eq != std::string_view::npos && isSecretKey(item.substr(0, eq)))
      out += std::string(item.substr(0, eq + 1)) + std::string(kRedacted);
    else
      out += item;
  }
  out += fragment;
  return out;
}

std::string successLogMessage(std::string_view method, std::string_view url, const OrderedJson& parameters,
                              const Json& reply) {
  return "\n" + std::string(method) + ": " + redactedUrl(url) + "\nParameters: " + redactedText(parameters) +
         "\nResponse: " + redactedText(reply) + "\n";
}

std::string failureLogMessage(std::string_view method, std::string_view url, const OrderedJson& parameters,
                              long long code, std::string_view message) {
  return "\n" + std::string(method) + ": " + redactedUrl(url) + "\nParameters: " + redactedText(parameters) +
         "\nError: Code=" + std::to_string(code) + " \"" + std::string(message) + "\"\n";
}

}  // namespace norvale::cloud
