// XML property lists: reader and writer.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "account/property_list.h"
#include "account/property_list_detail.h"

namespace norvale::account {
namespace {

using plist_detail::appendUtf8;
using plist_detail::validUtf8;

// Offset between Unix time and the PlistDate seconds. It is subtracted when a date is read and
// added back when one is written.
constexpr std::int64_t kSecondsFrom1970To2001 = 978307200;

// Recursive-descent reader over a text view. pos_ is its only state, and each helper either
// advances it past what it matched or reports failure.
class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : s_(text) {}

  // Accepts optional prolog items, then one plist element holding exactly one value, and after the
  // closing tag nothing but white space, comments or declarations.
  std::optional<PlistValue> document() {
    skipMisc();
    if (!expectTag("plist", false)) return std::nullopt;
    skipMisc();
    auto root = value(0);
    if (!root) return std::nullopt;
    skipMisc();
    // The closing tag is matched literally, with no white space inside it.
    if (!consume("</plist>")) return std::nullopt;
    skipMisc();
    if (pos_ != s_.size()) return std::nullopt;
    return root;
  }

 private:
  bool consume(std::string_view token) {
    if (s_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }
  void skipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }
  // Moves past the first occurrence of end; when end is missing, pos_ stays where it was.
  bool skipUntil(std::string_view end) {
    const auto at = s_.find(end, pos_);
    if (at == std::string_view::npos) return false;
    pos_ = at + end.size();
    return true;
  }
  // White space, comments, the XML declaration and the DOCTYPE.
  void skipMisc() {
    for (;;) {
      skipSpace();
      if (s_.substr(pos_, 4) == "<!--") {
        // An unclosed comment or declaration stops the skipping and leaves pos_ at its start, so
        // the tag match that follows fails.
        if (!skipUntil("-->")) return;
      } else if (s_.substr(pos_, 2) == "<?") {
        if (!skipUntil("?>")) return;
      } else if (s_.substr(pos_, 9) == "<!DOCTYPE") {
        if (!skipUntil(">")) return;
      } else {
        return;
      }
    }
  }
  // "<name" with any attributes, then ">" (or "/>" when empty is allowed and
  // found; `empty` tells which).
  bool expectTag(std::string_view name, bool allowEmpty, bool* empty = nullptr) {
    const auto start = pos_;
    // The position is restored on a name mismatch, so value() can try the next tag name at the
    // same place.
    if (!consume("<") || !consume(name)) return (pos_ = start, false);
    // The character after the name must end the name, so "<stringx>" does not match "string".
    if (pos_ < s_.size() && s_[pos_] != '>' && s_[pos_] != '/' && s_[pos_] != ' ' && s_[pos_] != '\t' &&
        s_[pos_] != '\n' && s_[pos_] != '\r')
      return (pos_ = start, false);
    const auto close = s_.find('>', pos_);
    if (close == std::string_view::npos) return false;
    // Attributes are skipped without being parsed; a '/' just before '>' marks the empty form.
    const bool isEmpty = close > pos_ && s_[close - 1] == '/';
    if (isEmpty && !allowEmpty) return false;
    if (empty) *empty = isEmpty;
    pos_ = close + 1;
    return true;
  }
  // Character data up to "</name>", entities decoded.
  std::optional<std::string> text(std::string_view name) {
    // Text runs up to the next '<', which must start the matching close tag, so any nested markup
    // fails.
    const auto end = s_.find('<', pos_);
    if (end == std::string_view::npos) return std::nullopt;
    auto decoded = decode(s_.substr(pos_, end - pos_));
    pos_ = end;
    if (!decoded || !consume("</") || !consume(name) || !consume(">")) return std::nullopt;
    return decoded;
  }
  // Decodes the five named entities and decimal or hex character references, rejecting zero,
  // surrogates and values above 0x10FFFF. Example: "&#x41;" becomes "A". Raw bytes pass through
  // unchanged, so the whole result is checked as UTF-8 at the end.
  static std::optional<std::string> decode(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
      if (raw[i] != '&') {
        out.push_back(raw[i++]);
        continue;
      }
      const auto semi = raw.find(';', i);
      if (semi == std::string_view::npos) return std::nullopt;
      const auto entity = raw.substr(i + 1, semi - i - 1);
      if (entity == "lt")
        out.push_back('<');
      else if (entity == "gt")
        out.push_back('>');
      else if (entity == "amp")
        out.push_back('&');
      else if (entity == "quot")
        out.push_back('"');
      else if (entity == "apos")
        out.push_back('\'');
      else if (entity.size() > 1 && entity[0] == '#') {
        const bool hex = entity[1] == 'x';
        const auto digits = entity.substr(hex ? 2 : 1);
        std::uint32_t cp = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || cp == 0 ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
          return std::nullopt;
        appendUtf8(out, cp);
      } else {
        return std::nullopt;
      }
      i = semi + 1;
    }
    if (!validUtf8(out)) return std::nullopt;
    return out;
  }

  // Tries each value tag in turn at the same position, and fails if none matches. Recursion depth
  // is capped at kMaxPlistDepth.
  std::optional<PlistValue> value(int depth) {
    if (depth > kMaxPlistDepth) return std::nullopt;
    bool empty = false;
    if (expectTag("string", true, &empty)) {
      if (empty) return PlistValue(std::string());
      auto t = text("string");
      if (!t) return std::nullopt;
      return PlistValue(std::move(*t));
    }
    if (expectTag("integer", false)) {
      auto t = text("integer");
      if (!t) return std::nullopt;
      std::string_view v = *t;
      // from_chars takes no leading plus sign, so one is dropped here. Values outside 64 bits fail
      // through its error code.
      if (!v.empty() && v.front() == '+') v.remove_prefix(1);
      std::int64_t n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (v.empty() || ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
      return PlistValue(n);
    }
    if (expectTag("real", false)) {
      auto t = text("real");
      if (!t) return std::nullopt;
      double d = 0;
      auto [p, ec] = std::from_chars(t->data(), t->data() + t->size(), d);
      if (t->empty() || ec != std::errc() || p != t->data() + t->size()) return std::nullopt;
      return PlistValue(d);
    }
    if (expectTag("true", true, &empty))
      return (empty || consume("</true>")) ? std::optional(PlistValue(true)) : std::nullopt;
    if (expectTag("false", true, &empty))
      return (empty || consume("</false>")) ? std::optional(PlistValue(false)) : std::nullopt;
    if (expectTag("data", true, &empty)) {
      if (empty) return PlistValue(PlistData{});
      auto t = text("data");
      if (!t) return std::nullopt;
      auto bytes = plist_detail::base64Decode(*t);
      if (!bytes) return std::nullopt;
      return PlistValue(std::move(*bytes));
    }
    if (expectTag("date", false)) {
      auto t = text("date");
      if (!t) return std::nullopt;
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
      char z = 0;
      // Only the exact 20-character form "YYYY-MM-DDTHH:MM:SSZ" is accepted, and the trailing %c
      // must read 'Z'.
      if (t->size() != 20 ||
          std::sscanf(t->c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &z) != 7 ||
          z != 'Z')
        return std::nullopt;
      std::tm tm{};
      tm.tm_year = y - 1900;
      tm.tm_mon = mo - 1;
      tm.tm_mday = d;
      tm.tm_hour = h;
      tm.tm_min = mi;
      tm.tm_sec = sec;
      // timegm reads the fields as UTC. Example: a date whose Unix time equals the offset becomes
      // 0 seconds.
      const std::int64_t unix = timegm(&tm);
      return PlistValue(PlistDate{static_cast<double>(unix - kSecondsFrom1970To2001)});
    }
    if (expectTag("array", true, &empty)) {
      PlistArray items;
      if (empty) return PlistValue(std::move(items));
      // Items are read until the literal close tag, skipping white space and comments between
      // them.
      for (;;) {
        skipMisc();
        if (consume("</array>")) return PlistValue(std::move(items));
        auto item = value(depth + 1);
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
      }
    }
    if (expectTag("dict", true, &empty)) {
      PlistDict dict;
      if (empty) return PlistValue(std::move(dict));
      for (;;) {
        skipMisc();
        if (consume("</dict>")) return PlistValue(std::move(dict));
        bool emptyKey = false;
        if (!expectTag("key", true, &emptyKey)) return std::nullopt;
        // An empty key tag gives the empty string as the key.
        std::optional<std::string> key = emptyKey ? std::optional<std::string>(std::string()) : text("key");
        if (!key) return std::nullopt;
        skipMisc();
        auto item = value(depth + 1);
        if (!item) return std::nullopt;
        // A repeated key keeps its last value.
        dict.insert_or_assign(std::move(*key), std::move(*item));
      }
    }
    return std::nullopt;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// Besides being valid UTF-8, the text may hold only tab, line feed and carriage return below 0x20,
// since XML text cannot carry the other control characters even when escaped.
bool xmlSafe(std::string_view text) {
  if (!validUtf8(text)) return false;
  for (unsigned char c : text)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

// Checks the whole text before writing any of it, so a refused string adds nothing to out.
bool escapeInto(std::string& out, std::string_view text) {
  if (!xmlSafe(text)) return false;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;  // XML readers turn a raw one into a line feed
      default:
        out.push_back(c);
    }
  }
  return true;
}

// Writes one value on its own line, indented by depth tabs; dictionary keys get one tab more than
// their dictionary. Returns false for text that is not XML-safe, non-finite reals, dates outside
// years 1 to 9999, and nesting past kMaxPlistDepth, leaving out partly written.
bool writeValue(std::string& out, const PlistValue& v, int depth) {
  if (depth > kMaxPlistDepth) return false;
  const std::string indent(static_cast<std::size_t>(depth), '\t');
  out += indent;
  if (auto s = v.get<std::string>()) {
    out += "<string>";
    if (!escapeInto(out, *s)) return false;
    out += "</string>\n";
  } else if (auto i = v.get<std::int64_t>()) {
    out += "<integer>" + std::to_string(*i) + "</integer>\n";
  } else if (auto d = v.get<double>()) {
    // Infinities and NaN have no text form that the reader accepts.
    if (!std::isfinite(*d)) return false;
    char buf[64];
    // to_chars without a format gives the shortest text that reads back to the same double.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *d);
    if (ec != std::errc()) return false;
    out += "<real>" + std::string(buf, p) + "</real>\n";
  } else if (auto b = v.get<bool>()) {
    out += *b ? "<true/>\n" : "<false/>\n";
  } else if (auto data = v.get<PlistData>()) {
    out += "<data>" + plist_detail::base64Encode(*data) + "</data>\n";
  } else if (auto date = v.get<PlistDate>()) {
    // Years 1 to 9999 only: the text form has four year digits.
    if (!std::isfinite(date->secondsSince2001) || std::fabs(date->secondsSince2001) > 2.5e11) return false;
    // floor moves fractional seconds toward the earlier second, so -0.5 becomes -1.
    const std::time_t t =
        static_cast<std::time_t>(std::floor(date->secondsSince2001)) + kSecondsFrom1970To2001;
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return false;
    // Checked again after conversion because the 2.5e11 bound is coarser than the four-digit year
    // range.
    if (tm.tm_year + 1900 < 1 || tm.tm_year + 1900 > 9999) return false;
    char buf[80];  // room for any int the compiler cannot rule out
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    out += "<date>" + std::string(buf) + "</date>\n";
  } else if (auto array = v.get<PlistArray>()) {
    // An empty array or dict is written in the self-closing form, which the reader accepts.
    if (array->empty()) {
      out += "<array/>\n";
      return true;
    }
    out += "<array>\n";
    for (const auto& item : *array)
      if (!writeValue(out, item, depth + 1)) return false;
    out += indent + "</array>\n";
  } else if (auto dict = v.get<PlistDict>()) {
    if (dict->empty()) {
      out += "<dict/>\n";
      return true;
    }
    out += "<dict>\n";
    for (const auto& [key, item] : *dict) {
      out += indent + "\t<key>";
      if (!escapeInto(out, key)) return false;
      out += "</key>\n";
      if (!writeValue(out, item, depth + 1)) return false;
    }
    out += indent + "</dict>\n";
  }
  return true;
}

}  // namespace

// The binary form is chosen only by its magic string; anything else is parsed as XML.
std::optional<PlistValue> readPropertyList(std::string_view bytes) {
  if (bytes.substr(0, 8) == "bplist00") return plist_detail::readBinary(bytes);
  // A UTF-8 byte-order mark may lead the XML form.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return XmlReader(bytes).document();
}

// Gives nullopt when any value cannot be written, so a partial document is never returned.
std::optional<std::string> writeXmlPropertyList(const PlistValue& root) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  if (!writeValue(out, root, 0)) return std::nullopt;
  out += "</plist>\n";
  return out;
}

}  // namespace norvale::account
