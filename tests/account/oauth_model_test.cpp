/*
 * Checks OauthModel and CountryModel in both persisted forms: JSON read with
 * cloud::recordFromText, and keyed archives built with platform::KeyedArchiver. Results are
 * compared through cloud::recordToJson. It also pins down which Apple ally getAlly picks, and how
 * setExpiresTime turns the reply's lifetimes into absolute stamps from currentTimeStamp, including
 * at the int64 limits. One test fixes the clock with setCurrentTimeSource and clears it with
 * nullptr afterwards, so the other tests see the real clock.
 */
#include "account/oauth_model.h"

#include <limits>

#include <gtest/gtest.h>

#include "account/country_model.h"

namespace norvale::account {
namespace {

// A full sign-in reply with three allies, two of them named exactly "appleid". That gives the
// Apple lookup a first and a later entry to choose between; the later one holds only a username.
constexpr const char* kSignInResult = R"({
  "accessExpiresIn": 7200, "accessToken": "at-1", "refreshExpiresIn": 2592000, "refreshToken": "rt-1",
  "scope": "all", "tokenType": "bearer", "signToken": "st-1", "alias": "ann", "uid": "u-42",
  "ident": {"email": "ann@example.com", "phone": "15550100", "status": "active", "region": "DE",
            "uacNodeUrl": "https://uac-eu.cloud.test/api", "nodeName": "eu-1",
            "allies": [{"allyName": "google", "username": "g"},
                       {"allyName": "appleid", "alias": "a", "allyCode": "c1", "phone": "p", "email": "e",
                        "createTs": "1700000000", "isPrivateEmail": true, "isVerifiedEmail": "1", "username": "first"},
                       {"allyName": "appleid", "username": "second"}]}})";

// value_or hands back an empty model when parsing fails, so the tests then fail on their field
// checks instead of dereferencing an empty optional.
OauthModel signIn() { return cloud::recordFromText<OauthModel>(kSignInResult).value_or(OauthModel{}); }

TEST(OauthModelTest, ReplyFillsRecordIdentityAndAllies) {
  const auto m = signIn();
  EXPECT_EQ(m.accessExpiresIn, 7200);
  EXPECT_EQ(m.signToken, "st-1");
  ASSERT_TRUE(m.ident);
  EXPECT_EQ(m.accountRegion(), "DE");
  ASSERT_TRUE(m.ident->allies);
  EXPECT_EQ(m.ident->allies->size(), 3u);
  EXPECT_EQ((*m.ident->allies)[1].isPrivateEmail, true);
  // accountRegion comes from ident's region; a model with no ident yields nullopt rather than an
  // empty text.
  EXPECT_EQ(OauthModel{}.accountRegion(), std::nullopt);
}

TEST(OauthModelTest, AppleAllyIsTheFirstExactAppleidEntry) {
  const auto m = signIn();
  ASSERT_TRUE(getAlly(m, LoginType::apple));
  // The first appleid entry wins: its username is "first", not the later entry's "second".
  EXPECT_EQ(getAlly(m, LoginType::apple)->username, "first");
  EXPECT_FALSE(getAlly(m, LoginType::email));
  EXPECT_FALSE(getAlly(m, LoginType::moblie));
  // The ally name must match exactly, so "AppleID" finds nothing. A model without ident finds
  // nothing either.
  auto other = cloud::recordFromText<OauthModel>(R"({"ident":{"allies":[{"allyName":"AppleID"}]}})");
  EXPECT_FALSE(getAlly(*other, LoginType::apple));
  EXPECT_FALSE(getAlly(OauthModel{}, LoginType::apple));
}

TEST(OauthModelTest, KeyedArchiveRoundTrip) {
  const auto m = signIn();
  // The reply carries no expiry stamps, so they are set here by hand and the round trip must carry
  // these two fields as well.
  auto withTimes = m;
  withTimes.refreshExpiresTmp = 1800000000;
  withTimes.accessExpiresTmp = 1700005400;
  const auto back =
      platform::unarchiveObjectWithData<OauthModel>(platform::archivedDataWithRootObject(withTimes));
  ASSERT_TRUE(back.has_value());
  // Comparing the JSON forms checks every present field at once.
  EXPECT_EQ(cloud::recordToJson(*back), cloud::recordToJson(withTimes));

  const auto empty =
      platform::unarchiveObjectWithData<OauthModel>(platform::archivedDataWithRootObject(OauthModel{}));
  ASSERT_TRUE(empty.has_value());
  // Absent fields are not written, so an empty model archives and reads back as a JSON object with
  // no keys.
  EXPECT_EQ(cloud::recordToJson(*empty), cloud::OrderedJson::object());
}

TEST(OauthModelTest, ArchivedValuesOfAnotherKindComeBackAbsent) {
  const auto m = signIn();
  platform::KeyedArchiver coder("OauthModel");
  m.encodeWithCoder(coder);
  // Overwrites the archived number with a text. The decoder drops a value of the wrong kind,
  // leaving that field absent, instead of failing the whole record.
  coder.encode("accessExpiresIn", platform::Value("7200"));
  auto ident = *m.ident;
  platform::KeyedArchiver identCoder("IdentModel");
  ident.encodeWithCoder(identCoder);
  // The list holds one real archived AllyModel and one plain text. As checked below, this drops
  // the whole allies list, while the rest of ident survives.
  identCoder.encode("allies",
                    platform::Value(platform::Array{platform::Value(platform::archiveObject(AllyModel{})),
                                                    platform::Value("not an ally")}));
  coder.encode("ident", platform::Value(identCoder.object()));
  const auto back = platform::unarchiveObjectWithData<OauthModel>(coder.archivedData());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->accessExpiresIn, std::nullopt);
  EXPECT_EQ(back->accessToken, "at-1");
  ASSERT_TRUE(back->ident);
  EXPECT_FALSE(back->ident->allies);
  EXPECT_EQ(back->ident->region, "DE");
  // An archive whose root is an IdentModel does not read as an OauthModel at all.
  EXPECT_FALSE(
      platform::unarchiveObjectWithData<OauthModel>(platform::archivedDataWithRootObject(IdentModel{})));
}

TEST(OauthModelTest, ExpiryTimesUseThreeQuartersOfTheAccessLifetime) {
  // Each row gives the lifetimes in and the expected offsets from now. Access gets three quarters
  // of its lifetime, rounded toward zero: 1001 gives 750, 3 gives 2, -5 gives -3. Refresh gets its
  // full lifetime, and an absent lifetime counts as 0.
  const struct {
    std::optional<std::int64_t> access;
    std::optional<std::int64_t> refresh;
    std::int64_t accessOffset;
    std::int64_t refreshOffset;
  } cases[] = {{7200, 600, 5400, 600},
               {1001, 0, 750, 0},
               {3, std::nullopt, 2, 0},
               {-5, -10, -3, -10},
               {std::nullopt, 2592000, 0, 2592000}};
  for (const auto& c : cases) {
    OauthModel m;
    m.accessExpiresIn = c.access;
    m.refreshExpiresIn = c.refresh;
    // The clock can tick during setExpiresTime, so each stamp minus its offset must fall between
    // the readings taken before and after.
    const auto before = currentTimeStamp();
    setExpiresTime(m);
    const auto after = currentTimeStamp();
    ASSERT_TRUE(m.accessExpiresTmp && m.refreshExpiresTmp);
    EXPECT_GE(*m.accessExpiresTmp - c.accessOffset, before);
    EXPECT_LE(*m.accessExpiresTmp - c.accessOffset, after);
    EXPECT_GE(*m.refreshExpiresTmp - c.refreshOffset, before);
    EXPECT_LE(*m.refreshExpiresTmp - c.refreshOffset, after);
  }
}

TEST(OauthModelTest, HugeLifetimesSaturateInsteadOfWrapping) {
  OauthModel m;
  m.accessExpiresIn = std::numeric_limits<std::int64_t>::max();
  m.refreshExpiresIn = std::numeric_limits<std::int64_t>::max();
  setExpiresTime(m);
  // now plus the largest lifetime cannot fit, so the refresh stamp stops at the int64 maximum. The
  // access stamp, three quarters of that lifetime added to now, still lies after now.
  EXPECT_EQ(m.refreshExpiresTmp, std::numeric_limits<std::int64_t>::max());
  EXPECT_GT(*m.accessExpiresTmp, currentTimeStamp());
  m.accessExpiresIn = std::numeric_limits<std::int64_t>::min();
  setExpiresTime(m);
  // With the smallest lifetime, now plus three quarters of it stays below zero.
  EXPECT_LT(*m.accessExpiresTmp, 0);
}

TEST(OauthModelTest, ThreeQuartersIsExactEvenWhereTheProductWouldOverflow) {
  // A fixed clock at 1000 turns the bounds of the previous test into exact values.
  setCurrentTimeSource([] { return std::int64_t{1000}; });
  // At the limits 3 * lifetime would overflow, yet the offsets are exact quarters. The maximum
  // 9223372036854775807 gives 6917529027641081855, with the .25 dropped. The minimum gives exactly
  // -6917529027641081856.
  struct Case {
    std::int64_t lifetime, offset;
  } cases[] = {{7200, 5400},
               {1001, 750},
               {3, 2},
               {-5, -3},
               {std::numeric_limits<std::int64_t>::max(), 6917529027641081855},
               {std::numeric_limits<std::int64_t>::max() - 1, 6917529027641081854},
               {std::numeric_limits<std::int64_t>::min(), -6917529027641081856}};
  for (const auto& c : cases) {
    OauthModel m;
    m.accessExpiresIn = c.lifetime;
    setExpiresTime(m);
    EXPECT_EQ(m.accessExpiresTmp, 1000 + c.offset) << c.lifetime;
    // No refresh lifetime is set, so the refresh stamp is the bare clock reading.
    EXPECT_EQ(m.refreshExpiresTmp, 1000);
  }
  setCurrentTimeSource(nullptr);
}

TEST(CountryModelTest, ArchiveAndJsonKeepOnlyTexts) {
  CountryModel c;
  c.code = "+49";
  c.en = "Germany";
  c.locale = "de_DE";
  const auto back = platform::unarchiveObjectWithData<CountryModel>(platform::archivedDataWithRootObject(c));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(cloud::recordToJson(*back), cloud::recordToJson(c));

  platform::KeyedArchiver coder("CountryModel");
  c.encodeWithCoder(coder);
  // A number stored under a text field reads back absent, while the other texts keep their values.
  coder.encode("en", platform::Value(49));
  const auto mixed = platform::unarchiveObjectWithData<CountryModel>(coder.archivedData());
  EXPECT_EQ(mixed->en, std::nullopt);
  EXPECT_EQ(mixed->code, "+49");

  const auto json = cloud::recordFromText<CountryModel>(cloud::recordToText(c));
  EXPECT_EQ(cloud::recordToJson(*json), cloud::recordToJson(c));
  // An empty JSON object yields a model with every field absent.
  const auto none = cloud::recordFromText<CountryModel>("{}");
  EXPECT_EQ(cloud::recordToJson(*none), cloud::OrderedJson::object());
}

}  // namespace
}  // namespace norvale::account
