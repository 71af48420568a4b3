// Binary property lists (read only), and the text helpers both forms share.
#include <cstring>
#include <set>

#include "account/property_list_detail.h"

namespace norvale::account::plist_detail {

// Encodes one code point as 1 to 4 UTF-8 bytes without checking it, so callers pass only values
// they have already range-checked. Example: 0xE9 is below 0x800, so it becomes 0xC0|0x03 and
// 0x80|0x29, the bytes C3 A9.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reads each lead byte, gathers the continuation bits, then rejects overlong forms, values above
// 0x10FFFF and UTF-16 surrogates. Example: C0 80 decodes to 0, which is below the two-byte minimum
// 0x80, so the text is refused.
bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails here, before any continuation byte is read.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    const std::uint32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Packs each 3 bytes into a 24-bit value and emits four 6-bit indices. A leftover of 1 or 2 bytes
// gives 2 or 3 characters plus padding up to a multiple of four. Example: the single byte 0x4D
// gives indices 19 and 16, so "TQ==".
std::string base64Encode(const PlistData& data) {
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    for (int k = 3; k >= 0; --k) out.push_back(kAlphabet[(v >> (6 * k)) & 0x3F]);
  }
  if (const auto rest = data.size() - i; rest > 0) {
    const std::uint32_t v = (data[i] << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
    out.push_back(kAlphabet[(v >> 18) & 0x3F]);
    out.push_back(kAlphabet[(v >> 12) & 0x3F]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

// Padding is taken only as a tail: after the first '=' any further alphabet character fails. Bits
// at the end that do not fill a whole byte are dropped, and the input length is not checked.
std::optional<PlistData> base64Decode(std::string_view text) {
  PlistData out;
  std::uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    // strchr would match the string's terminating zero when c is 0, hence the explicit test.
    const char* at = std::strchr(kAlphabet, c);
    if (c == 0 || !at || padding) return std::nullopt;
    // Only the low bits plus 6 bits of acc matter. Older bits shift out of the 32-bit accumulator,
    // and bits stays below 8 after each step.
    acc = (acc << 6) | static_cast<std::uint32_t>(at - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

namespace {

// Reads one binary document from the caller's view. Each instance is used once, since open_ and
// visits_ keep their state across the whole walk.
class BinaryReader {
 public:
  explicit BinaryReader(std::string_view b) : b_(b) {}

  std::optional<PlistValue> document() {
    // The smallest document is the 8-byte header plus the 32-byte trailer.
    if (b_.size() < 8 + 32) return std::nullopt;
    // The trailer is read as: offset-entry width at byte 6, reference width at byte 7, then the
    // big-endian 8-byte object count, top object index and offset-table position.
    const std::size_t t = b_.size() - 32;
    offsetSize_ = byte(t + 6);
    refSize_ = byte(t + 7);
    const auto count = be(t + 8, 8);
    const auto top = be(t + 16, 8);
    tableOffset_ = be(t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
    if (count == 0 || top >= count || tableOffset_ < 8 || tableOffset_ > t) return std::nullopt;
    // The offset table must fit between its start and the trailer. Dividing instead of multiplying
    // avoids overflow. Example: with t at 100, the table at 90 and width 2, at most 5 objects are
    // allowed.
    if (count > (t - tableOffset_) / offsetSize_) return std::nullopt;
    count_ = count;
    // Every object must lie between the header and the offset table, and inObjects checks against
    // this end.
    objectsEnd_ = tableOffset_;
    return object(top, 0);
  }

 private:
  std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(b_[at]); }
  std::uint64_t be(std::size_t at, std::size_t n) const {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < n; ++k) v = (v << 8) | byte(at + k);
    return v;
  }
  // Written as a subtraction so that a huge n or at cannot wrap around.
  bool inObjects(std::uint64_t at, std::uint64_t n) const {
    return at <= objectsEnd_ && n <= objectsEnd_ - at;
  }

  // A count that follows a marker's low nibble 0xF as an integer object.
  bool length(std::uint64_t& at, std::uint8_t nibble, std::uint64_t& n) const {
    if (nibble != 0xF) {
      n = nibble;
      return true;
    }
    if (!inObjects(at, 1)) return false;
    const std::uint8_t m = byte(at);
    if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return false;
    const std::uint64_t size = 1ull << (m & 0x0F);
    if (!inObjects(at + 1, size)) return false;
    n = be(at + 1, size);
    at += 1 + size;
    return true;
  }

  // Resolves a reference through the offset table. The depth limit bounds recursion, the visit
  // budget bounds total work, and the set of objects still open catches cycles.
  std::optional<PlistValue> object(std::uint64_t ref, int depth) {
    if (depth > kMaxPlistDepth || ref >= count_) return std::nullopt;
    // Shared references may fan out; bound the work a small file can ask for.
    if (++visits_ > kMaxVisits) return std::nullopt;
    // A reference back into the objects being read is a cycle.
    if (!open_.insert(ref).second) return std::nullopt;
    auto v = objectAt(be(tableOffset_ + ref * offsetSize_, offsetSize_), depth);
    // The entry is erased on return, so the same object may be reached again through another
    // branch; only a path back to itself is refused.
    open_.erase(ref);
    return v;
  }

  std::optional<PlistValue> objectAt(std::uint64_t at, int depth) {
    // Offsets below 8 would point into the header.
    if (at < 8 || !inObjects(at, 1)) return std::nullopt;
    const std::uint8_t marker = byte(at);
    const std::uint8_t nibble = marker & 0x0F;
    ++at;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return PlistValue(false);
        if (marker == 0x09) return PlistValue(true);
        return std::nullopt;
      case 0x1: {
        // Widths of 1 to 16 bytes are allowed. Widths under 8 are read unsigned, so one byte FF
        // becomes 255, while an 8-byte value keeps its sign through the cast.
        if (nibble > 4) return std::nullopt;
        const std::uint64_t size = 1ull << nibble;
        if (!inObjects(at, size)) return std::nullopt;
        // 16-byte integers carry the value in their low eight bytes.
        const std::uint64_t raw = size == 16 ? be(at + 8, 8) : be(at, size);
        return PlistValue(static_cast<std::int64_t>(raw));
      }
      case 0x2: {
        if (nibble != 2 && nibble != 3) return std::nullopt;
        // Nibble 2 means a 4-byte float and nibble 3 an 8-byte double.
        return real(at, nibble == 2 ? 4 : 8);
      }
      case 0x3: {
        if (marker != 0x33) return std::nullopt;
        auto d = real(at, 8);
        if (!d) return std::nullopt;
        // The 8-byte double is kept unchanged as the seconds value of PlistDate.
        return PlistValue(PlistDate{*d->get<double>()});
      }
      case 0x4: {
        std::uint64_t n = 0;
        if (!length(at, nibble, n) || !inObjects(at, n)) return std::nullopt;
        return PlistValue(PlistData(b_.begin() + at, b_.begin() + at + n));
      }
      case 0x5: {
        std::uint64_t n = 0;
        if (!length(at, nibble, n) || !inObjects(at, n)) return std::nullopt;
        std::string s;
        for (std::uint64_t k = 0; k < n; ++k) {
          const std::uint8_t c = byte(at + k);
          // These strings must be pure ASCII; any byte with the top bit set fails the whole
          // document.
          if (c >= 0x80) return std::nullopt;
          s.push_back(static_cast<char>(c));
        }
        return PlistValue(std::move(s));
      }
      case 0x6: {
        std::uint64_t n = 0;
        // n is capped at objectsEnd_ first so that n * 2 cannot overflow.
        if (!length(at, nibble, n) || n > objectsEnd_ || !inObjects(at, n * 2)) return std::nullopt;
        std::string s;
        for (std::uint64_t k = 0; k < n; ++k) {
          // Code units are big-endian UTF-16. A high surrogate must be followed by a low one, and
          // the pair is merged. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          // A lone low surrogate fails.
          std::uint32_t u = static_cast<std::uint32_t>(be(at + 2 * k, 2));
          if (u >= 0xD800 && u <= 0xDBFF) {
            if (k + 1 >= n) return std::nullopt;
            const auto low = static_cast<std::uint32_t>(be(at + 2 * (k + 1), 2));
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            ++k;
          } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
          }
          appendUtf8(s, u);
        }
        return PlistValue(std::move(s));
      }
      case 0xA: {
        std::uint64_t n = 0;
        // The same cap keeps n * refSize_, at most 8 bytes per reference, from overflowing.
        if (!length(at, nibble, n) || n > objectsEnd_ || !inObjects(at, n * refSize_)) return std::nullopt;
        PlistArray items;
        for (std::uint64_t k = 0; k < n; ++k) {
          // Each element is a reference resolved through object(), one level deeper.
          auto item = object(be(at + k * refSize_, refSize_), depth + 1);
          if (!item) return std::nullopt;
          items.push_back(std::move(*item));
        }
        return PlistValue(std::move(items));
      }
      // Keys occupy the first n references and values the next n. Each key must resolve to a
      // string, and a repeated key keeps the last value.
      case 0xD: {
        std::uint64_t n = 0;
        if (!length(at, nibble, n) || n > objectsEnd_ || !inObjects(at, n * 2 * refSize_))
          return std::nullopt;
        PlistDict dict;
        for (std::uint64_t k = 0; k < n; ++k) {
          auto key = object(be(at + k * refSize_, refSize_), depth + 1);
          if (!key || !key->get<std::string>()) return std::nullopt;
          auto item = object(be(at + (n + k) * refSize_, refSize_), depth + 1);
          if (!item) return std::nullopt;
          dict.insert_or_assign(*key->get<std::string>(), std::move(*item));
        }
        return PlistValue(std::move(dict));
      }
      default:
        return std::nullopt;  // uids, sets and unknown markers have no place in our files
    }
  }

  // The big-endian bytes are assembled into an integer, and its bits are copied into the floating
  // type; a 4-byte float is then widened to double.
  std::optional<PlistValue> real(std::uint64_t at, std::size_t size) const {
    if (!inObjects(at, size)) return std::nullopt;
    const std::uint64_t raw = be(at, size);
    if (size == 4) {
      const auto bits = static_cast<std::uint32_t>(raw);
      float f = 0;
      std::memcpy(&f, &bits, 4);
      return PlistValue(static_cast<double>(f));
    }
    double d = 0;
    std::memcpy(&d, &raw, 8);
    return PlistValue(d);
  }

  std::string_view b_;
  std::size_t offsetSize_ = 0;
  std::size_t refSize_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t tableOffset_ = 0;
  std::uint64_t objectsEnd_ = 0;
  std::set<std::uint64_t> open_;
  // About a million object visits are allowed per document.
  static constexpr std::uint64_t kMaxVisits = 1u << 20;
  std::uint64_t visits_ = 0;
};

}  // namespace

// A fresh reader is made for each call, so no cycle or visit state carries over between documents.
std::optional<PlistValue> readBinary(std::string_view bytes) { return BinaryReader(bytes).document(); }

}  // namespace norvale::account::plist_detail
