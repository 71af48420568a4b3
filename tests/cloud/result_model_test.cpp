/*
 * Checks how a reply envelope becomes a record or an ErrorModel. parse reads a single result
 * object, parseArr reads a list result, and readReplyBody first decides whether the raw body is
 * JSON at all. A parameterised suite feeds parse one body per row and checks the expected outcome.
 * Plain tests cover list order, the defaults of ErrorModel and bodies that cannot be read as JSON.
 * Item is the smallest record with a field, used wherever a list element needs a shape.
 */
#include "cloud/result_model.h"

#include <gtest/gtest.h>

namespace norvale::cloud {
namespace {

// fields() returns the name-to-member table the readers walk, so the "name" key of a result object
// lands in Item::name.
struct Item : ResultModel {
  std::optional<std::string> name;
  static constexpr auto fields() { return std::make_tuple(field("name", &Item::name)); }
};

// One table row holds the body text and whether an error is expected. On failure it also holds the
// code and message; on success it holds whether a record comes back and what its value holds.
// operator<< prints the body so gtest names a failing row by its input.
struct EnvelopeCase {
  const char* body;
  bool failed;
  int64_t code;
  const char* message;
  bool hasRecord;
  bool recordValue;
  friend std::ostream& operator<<(std::ostream& os, const EnvelopeCase& c) { return os << c.body; }
};

class Envelope : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelope, ParseFollowsTheRulesInOrder) {
  const auto& c = GetParam();
  auto r = parse<SuccessResultModel>(Json::parse(c.body));
  EXPECT_EQ(r.error.has_value(), c.failed) << c.body;
  // Error and record are exclusive: no failing row may also hand back a record.
  if (c.failed) {
    EXPECT_FALSE(r.record);
    EXPECT_EQ(r.error->eCode, c.code) << c.body;
    EXPECT_EQ(r.error->eMessage, c.message) << c.body;
  } else {
    // A success can still carry no record. A missing result, a list, or a text result all give an
    // ok reply with a null record.
    EXPECT_EQ(r.record != nullptr, c.hasRecord) << c.body;
    if (r.record) {
      EXPECT_EQ(r.record->value, c.recordValue);
    }
  }
}

// The rows fix the order of the rules. A top-level array, text or null gives "Server model is
// nil". An ok marker wins over any code: {"ok":1,"code":1008,"message":"m"} is a success. ok must
// be the number 1, since {"ok":true} fails. A code only counts when it is an integer, so "1008" or
// 1.5 fall back to -1 and "server internal error".
INSTANTIATE_TEST_SUITE_P(
    Table, Envelope,
    ::testing::Values(EnvelopeCase{R"({"status":"ok","result":{"value":true}})", false, 0, "", true, true},
                      EnvelopeCase{R"({"status":"ok","result":{}})", false, 0, "", true, false},
                      EnvelopeCase{R"({"status":"ok"})", false, 0, "", false, false},
                      EnvelopeCase{R"({"status":"ok","result":[]})", false, 0, "", false, false},
                      EnvelopeCase{R"({"status":"ok","result":"x","code":5})", false, 0, "", false, false},
                      EnvelopeCase{R"({"status":"OK","ok":1})", false, 0, "", false, false},
                      EnvelopeCase{R"({"ok":1,"code":1008,"message":"m"})", false, 0, "", false, false},
                      EnvelopeCase{R"({"ok":1.0})", false, 0, "", false, false},
                      EnvelopeCase{R"({"ok":true})", true, -1, "server internal error", false, false},
                      EnvelopeCase{R"({"status":"fail","code":1008,"message":"token invalid"})", true, 1008,
                                   "token invalid", false, false},
                      EnvelopeCase{R"({"code":"1008"})", true, -1, "server internal error", false, false},
                      EnvelopeCase{R"({"code":1.5,"message":7})", true, -1, "server internal error", false,
                                   false},
                      EnvelopeCase{R"({})", true, -1, "server internal error", false, false},
                      EnvelopeCase{R"([])", true, -1, "Server model is nil", false, false},
                      EnvelopeCase{R"("ok")", true, -1, "Server model is nil", false, false},
                      EnvelopeCase{R"(null)", true, -1, "Server model is nil", false, false}));

// In parseArr a list result keeps the server's order. One element that is not an object turns the
// whole reply into a failure.
TEST(Envelope, ParseArrKeepsOrderAndFailsOnABadElement) {
  auto two = parseArr<Item>(Json::parse(R"({"status":"ok","result":[{"name":"a"},{"name":"b"}]})"));
  ASSERT_TRUE(two.ok());
  ASSERT_TRUE(two.list);
  ASSERT_EQ(two.list->size(), 2u);
  EXPECT_EQ((*two.list)[0].name, "a");
  EXPECT_EQ((*two.list)[1].name, "b");

  auto empty = parseArr<Item>(Json::parse(R"({"status":"ok","result":[]})"));
  ASSERT_TRUE(empty.ok());
  ASSERT_TRUE(empty.list);
  EXPECT_TRUE(empty.list->empty());

  // One element that cannot become a record is a failure, not an empty success.
  auto bad = parseArr<Item>(Json::parse(R"({"status":"ok","result":[{"name":"a"},5]})"));
  EXPECT_FALSE(bad.ok());
  EXPECT_FALSE(bad.list);

  auto object = parseArr<Item>(Json::parse(R"({"status":"ok","result":{"name":"a"}})"));
  // An object where a list is expected is still ok() but leaves list null, so callers must test
  // list apart from ok().
  EXPECT_TRUE(object.ok());
  EXPECT_FALSE(object.list);

  // A top-level array is not an envelope, whatever it holds.
  auto array = parseArr<Item>(Json::parse("[1]"));
  ASSERT_FALSE(array.ok());
  EXPECT_EQ(array.error->eMessage, "Server model is nil");

  auto failed = parseArr<Item>(Json::parse(R"({"code":1011,"message":"kicked"})"));
  ASSERT_FALSE(failed.ok());
  // A failing envelope passes its integer code straight through, here 1011.
  EXPECT_EQ(failed.error->eCode, 1011);
}

// With both parts absent, ErrorModel takes the same -1 and "server internal error" that the
// envelope table expects for failures without a usable code.
TEST(Envelope, ErrorModelDefaults) {
  ErrorModel e(std::nullopt, std::nullopt);
  EXPECT_EQ(e.eCode, -1);
  EXPECT_EQ(e.eMessage, "server internal error");
}

// A body that is not JSON gives no json and an error whose code is the HTTP status, here 502. A
// JSON body gives json and no error even under status 500, leaving the verdict to parse.
TEST(Envelope, BodyThatIsNotJsonGivesTheHttpStatus) {
  auto html = readReplyBody("<html>502 Bad Gateway</html>", 502);
  EXPECT_FALSE(html.json);
  ASSERT_TRUE(html.error);
  EXPECT_EQ(html.error->eCode, 502);
  auto ok = readReplyBody(R"({"ok":1})", 500);
  ASSERT_TRUE(ok.json);
  EXPECT_FALSE(ok.error);
  EXPECT_TRUE(parse<Item>(*ok.json).ok()) << "a JSON body with any status goes to the envelope";
}

}  // namespace
}  // namespace norvale::cloud

namespace norvale::cloud {
namespace {
// 1e999 is past the range of a double. readReplyBody treats it as an unreadable body and uses the
// HTTP status 200 as the code, and recordFromText returns no record rather than failing hard.
TEST(Envelope, NumberPastADoubleIsABadBodyNotACrash) {
  auto r = readReplyBody(R"({"code":1e999})", 200);
  EXPECT_FALSE(r.json);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->eCode, 200);
  EXPECT_FALSE(recordFromText<SuccessResultModel>(R"({"value":1e999})"));
}
}  // namespace
}  // namespace norvale::cloud
