/*
 * Tests AccessNodeModel across its three forms: decoded from a cloud reply envelope, written to
 * JSON text and read back, and carried through the platform keyed archive. One decoded reply feeds
 * every round trip, and expectSameNode compares the six text fields the record keeps, so keys
 * outside them, such as "extra", are dropped. The tests also pin how each path treats values of
 * another kind: JSON turns numbers into text and leaves Booleans absent, while the archive leaves
 * any non-text absent.
 */
#include "cloud/access_node_model.h"

#include <gtest/gtest.h>

namespace norvale::cloud {
namespace {

// A status envelope around the record; "extra" is no model field, so the expected text below lacks
// it.
constexpr const char* kNodeReply = R"({"status":"ok","result":{
    "accountExisted":"true","nodeName":"eu-1","uacNodeUrl":"https://uac-eu.cloud.test/api",
    "mgrNodeUrl":"https://mgr-eu.cloud.test","crCode":"DE","ctCode":"49","extra":1}})";

// Falls back to an empty model when decoding fails, so later checks fail on values instead of
// dereferencing nothing; the two EXPECTs have already recorded the failure.
AccessNodeModel replyNode() {
  auto reply = parse<AccessNodeModel>(Json::parse(kNodeReply));
  EXPECT_TRUE(reply.ok());
  EXPECT_TRUE(reply.record);
  return reply.record ? *reply.record : AccessNodeModel{};
}

void expectSameNode(const AccessNodeModel& a, const AccessNodeModel& b) {
  EXPECT_EQ(a.accountExisted, b.accountExisted);
  EXPECT_EQ(a.nodeName, b.nodeName);
  EXPECT_EQ(a.uacNodeUrl, b.uacNodeUrl);
  EXPECT_EQ(a.mgrNodeUrl, b.mgrNodeUrl);
  EXPECT_EQ(a.crCode, b.crCode);
  EXPECT_EQ(a.ctCode, b.ctCode);
}

TEST(AccessNodeModelTest, NodeReplyDecodesAndSurvivesTheJsonCache) {
  const auto node = replyNode();
  EXPECT_EQ(node.uacNodeUrl, "https://uac-eu.cloud.test/api");
  EXPECT_EQ(node.ctCode, "49");
  const auto text = recordToText(node);
  EXPECT_EQ(text,
            R"({"accountExisted":"true","nodeName":"eu-1","uacNodeUrl":"https://uac-eu.cloud.test/api",)"
            R"("mgrNodeUrl":"https://mgr-eu.cloud.test","crCode":"DE","ctCode":"49"})");
  const auto back = recordFromText<AccessNodeModel>(text);
  ASSERT_TRUE(back.has_value());
  expectSameNode(*back, node);
  // Text that is not JSON yields no record at all, not an empty one.
  EXPECT_FALSE(recordFromText<AccessNodeModel>("not json").has_value());
  // A Boolean where a text belongs is left absent; numbers become text.
  const auto mixed = recordFromText<AccessNodeModel>(R"({"accountExisted":true,"crCode":86})");
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(mixed->accountExisted, std::nullopt);
  EXPECT_EQ(mixed->crCode, "86");
}

TEST(AccessNodeModelTest, KeyedArchiveKeepsAllSixTextsAndDropsOtherKinds) {
  const auto node = replyNode();
  const auto back =
      platform::unarchiveObjectWithData<AccessNodeModel>(platform::archivedDataWithRootObject(node));
  ASSERT_TRUE(back.has_value());
  expectSameNode(*back, node);

  // Encodes the node as usual, then overwrites crCode with a number: the archive reader keeps only
  // texts, so crCode comes back absent while the other fields survive, unlike the JSON path, where
  // 86 became "86".
  platform::KeyedArchiver coder("AccessNodeModel");
  node.encodeWithCoder(coder);
  coder.encode("crCode", platform::Value(86));
  const auto mixed = platform::unarchiveObjectWithData<AccessNodeModel>(coder.archivedData());
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(mixed->crCode, std::nullopt);
  EXPECT_EQ(mixed->ctCode, "49");
  EXPECT_EQ(mixed->uacNodeUrl, "https://uac-eu.cloud.test/api");

  // An all-absent model still round-trips as a present record with every field absent.
  const auto empty = platform::unarchiveObjectWithData<AccessNodeModel>(
      platform::archivedDataWithRootObject(AccessNodeModel{}));
  ASSERT_TRUE(empty.has_value());
  expectSameNode(*empty, AccessNodeModel{});
}

}  // namespace
}  // namespace norvale::cloud
