// deps: norvale::cloud
// Arbitrary bytes as a reply body: reading never throws or faults, and a
// record written back reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace {
using namespace norvale::cloud;

// Leaf covers a text, a 32-bit integer, a double and a plain bool with a default, so both optional
// and non-optional fields get mapped.
struct Leaf : ResultModel {
  std::optional<std::string> name;
  std::optional<int32_t> level;
  std::optional<double> ratio;
  bool flag = false;
  static constexpr auto fields() {
    return std::make_tuple(field("name", &Leaf::name), field("level", &Leaf::level),
                           field("ratio", &Leaf::ratio), field("flag", &Leaf::flag));
  }
};

// Tree brings together optional scalars (including a 16-bit port and a float), a nested record, a
// shared pointer, vectors, a text-keyed map and raw JSON, so one input can reach each kind of
// field mapping.
struct Tree : ResultModel {
  std::optional<std::string> text;
  std::optional<int64_t> count;
  std::optional<uint16_t> port;
  std::optional<float> f;
  std::optional<bool> switch_;
  std::optional<Leaf> leaf;
  std::shared_ptr<const Leaf> shared;
  std::optional<std::vector<Leaf>> leaves;
  std::optional<std::vector<std::string>> texts;
  std::optional<std::map<std::string, Leaf>> byId;
  std::optional<Json> raw;
  static constexpr auto fields() {
    return std::make_tuple(field("text", &Tree::text), field("count", &Tree::count),
                           field("port", &Tree::port), field("f", &Tree::f), field("switch", &Tree::switch_),
                           field("leaf", &Tree::leaf), field("shared", &Tree::shared),
                           field("leaves", &Tree::leaves), field("texts", &Tree::texts),
                           field("byId", &Tree::byId), field("raw", &Tree::raw));
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto body = readReplyBody(text, 500);
  // Both mappings run on the same JSON, whether it is an object or an array; their results are
  // thrown away and only faults count.
  if (body.json) {
    (void)parse<Tree>(*body.json);
    (void)parseArr<Leaf>(*body.json);
    // The round trip compares texts, not records: the text written from the read record must read
    // back and write out identically, or the run aborts.
    if (auto r = recordFromJson<Tree>(*body.json)) {
      const std::string once = recordToText(*r);
      auto again = recordFromText<Tree>(once);
      if (!again || recordToText(*again) != once) std::abort();
    }
  }
  return 0;
}
