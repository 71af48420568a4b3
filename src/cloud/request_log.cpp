/*
 * Builds the log text for one finished exchange with secrets masked. isSecretKey decides by key
 * name; redactedDump and redactedUrl apply that test to JSON bodies and to query strings. The two
 * message builders then join the method, the masked URL and the masked parameters with either the
 * masked reply or the error code and message.
 */
#include "cloud/request_log.h"

#include <array>
#include <vector>

#include "foundation/string_helpers.h"

namespace norvale::cloud {

namespace {

constexpr std::string_view kRedacted = "<redacted>";

// Lowers ASCII letters only: 'A' (65) plus 32 gives 'a' (97), while every other byte, UTF-8
// included, passes through unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// Writes `root` compactly, as dump() would, with the values under secret keys
// replaced. The walk keeps its own stack: a reply is any server's text, and
// its nesting must not decide how deep this thread's stack goes.
template <class J>
std::string redactedDump(const J& root) {
  // The replace handler turns invalid UTF-8 into replacement characters instead of throwing, so a
  // malformed reply still gets logged.
  constexpr auto kReplace = nlohmann::detail::error_handler_t::replace;
  struct Frame {
    const J* node;
    typename J::const_iterator next;
    // Tells whether the next element written into this container needs a leading comma.
    bool first;
  };
  std::string out;
  std::vector<Frame> stack;
  // Writes a leaf, or opens a container and leaves it on the stack.
  auto enter = [&](const J& value) {
    if (value.is_object() || value.is_array()) {
      out += value.is_object() ? '{' : '[';
      stack.push_back(Frame{&value, value.cbegin(), true});
    } else {
      out += value.dump(-1, ' ', false, kReplace);
    }
  };
  enter(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    // The container is exhausted, so it is closed and the loop resumes its parent frame.
    if (top.next == top.node->cend()) {
      out += top.node->is_object() ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (!top.first) out += ',';
    top.first = false;
    // The iterator is advanced before enter runs, because pushing a frame can reallocate the
    // vector and leave top dangling.
    const auto it = top.next++;
    if (top.node->is_object()) {
      // Wrapping the key in J and dumping it adds the quotes and escapes, matching the key form
      // that dump() writes.
      out += J(it.key()).dump(-1, ' ', false, kReplace);
      out += ':';
      // The whole value under a secret key, even an object or an array, becomes one quoted marker
      // and is never walked.
      if (isSecretKey(it.key())) {
        out += '"';
        out += kRedacted;
        out += '"';
        continue;
      }
    }
    enter(*it);  // may grow the stack: `top` is not used after this
  }
  return out;
}

}  // namespace

bool isSecretKey(std::string_view key) {
  // Matches by substring on the lowered key, so "accessToken" and "X-Auth" both count as secret,
  // as does any name merely containing "key".
  static constexpr std::array<std::string_view, 9> kMarks = {"token", "password",  "passwd", "pwd", "secret",
                                                             "key",   "signature", "nonce",  "auth"};
  const std::string k = lower(key);
  for (auto mark : kMarks)
    if (k.find(mark) != std::string::npos) return true;
  return false;
}

std::string redactedText(const OrderedJson& value) { return redactedDump(value); }

std::string redactedText(const Json& value) { return redactedDump(value); }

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
  // Each pair keeps its name and its '=', and only a secret name's value is masked; a pair without
  // '=' stays whole. For example, "a?x=1&token=abc#f" becomes "a?x=1&token=<redacted>#f".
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
