/*
 * Drives UACAccountOperations against a simulated cloud, cloudtest::CloudWorld. For each operation
 * it checks the request path, the exact data block in wire order, the meta block and the
 * signatures. The fixture routes every account operation to a success reply and answers the two
 * challenge paths with a libsodium key pair it holds, so it can open sealed passwords with the
 * service's half. Sealed operations must ask their challenge first and seal with its keys. Token
 * replies must store tokens, the record and the node only when an access token is present. Every
 * call goes through run(), which pumps the world's queue until the single completion arrives.
 */
#include "account/uac_account_operations.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

#include "account/login.h"
#include "account/password_sealer.h"
#include "account/uac_net_manager.h"
#include "cloud/cloud_test_support.h"
#include "cloud/net_manager.h"
#include "foundation/app_utils.h"
#include "platform/user_defaults.h"

namespace norvale::account {
namespace {

using cloud::OrderedJson;
using Done = UACAccountOperations::Done;

// The values the request data and challenge bodies are expected to carry as agentName and
// agentToken.
constexpr const char* kAgentName = "test-host";
constexpr const char* kAgentToken = "0123ABCD-0000-4000-8000-00000000CAFE";

// Standard padded Base64. The vector is sized to include the terminating NUL, and building the
// string from data() stops at it.
std::string b64(const unsigned char* bytes, std::size_t n) {
  std::vector<char> out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL));
  sodium_bin2base64(out.data(), out.size(), bytes, n, sodium_base64_VARIANT_ORIGINAL);
  return out.data();
}
// Decodes the padded URL-safe variant. Any decode error yields an empty vector, which open() then
// rejects by size.
std::vector<unsigned char> unb64url(const std::string& text) {
  std::vector<unsigned char> out(text.size());
  std::size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_URLSAFE) != 0)
    return {};
  out.resize(len);
  return out;
}

class UACAccountOperationsTest : public ::testing::Test {
 protected:
  // Installs the fixture's defaults and sender as process-wide instances. TearDown removes them,
  // since both are members that die with the fixture.
  void SetUp() override {
    ASSERT_TRUE(sodiumReady());
    crypto_box_keypair(serverPk_, serverSk_);
    crypto_box_keypair(clientPk_, clientSk_);
    Login::useDefaults(&defaults_);
    cloud::NetManager::setCurrent(&sender_);
    // Starts from a signed-in session valid for 3600 seconds, and from the refresh token that
    // logout, fastLogout and changePassword must send.
    world_.session->signIn(world_.cloud->tokens(), world_.now_s(), 3600);
    UACNetManager::sharedInstance().setMRefreshToken("refresh-now");
    for (const char* path : {"v3/outer-challenge", "v3/inner-challenge"})
      world_.cloud->route(std::string("/api/") + path, [this](const simcloud::Recorded&) {
        // With challengeWithoutKeys_ set, both challenges succeed but carry no keys.
        if (challengeWithoutKeys_) return simcloud::Reply::ok(nlohmann::json::object());
        // The challenge hands the client the server's public key and a client key pair. The
        // fixture keeps serverSk_ to open what gets sealed.
        return simcloud::Reply::ok({{"serverPubKey", b64(serverPk_, sizeof serverPk_)},
                                    {"clientPubKey", b64(clientPk_, sizeof clientPk_)},
                                    {"clientSecretKey", b64(clientSk_, sizeof clientSk_)}});
      });
    // Every other operation answers with an empty success, so an operation fails only through its
    // own handling of the reply.
    for (const auto& row : cloud::kCloudOperations)
      if (row.op != UacOp::challenge && row.op != UacOp::innerChallenge)
        route(row.path, simcloud::Reply::ok(nlohmann::json::object()));
    // Operations that sign in answer with a token record.
    for (auto op : {UacOp::fastSignin, UacOp::emailBindVerify})
      route(cloud::cloudOperation(op).path,
            simcloud::Reply::ok({{"accessToken", "a0"}, {"refreshToken", "r0"}, {"accessExpiresIn", 3600}}));
  }
  void TearDown() override {
    cloud::NetManager::setCurrent(nullptr);
    Login::useDefaults(nullptr);
  }

  void route(std::string_view path, simcloud::Reply reply) {
    // Serves the same fixed reply to every request on /api/ plus path.
    world_.cloud->route("/api/" + std::string(path), [reply](const simcloud::Recorded&) { return reply; });
  }

  // Runs one operation to its completion; the completion's error.
  std::optional<cloud::ErrorModel> run(const std::function<void(Done)>& call) {
    // The completion must arrive exactly once: a second call is flagged, and a failed pumpUntil
    // means it never came. A nullopt result means success.
    bool called = false;
    std::optional<cloud::ErrorModel> error;
    call([&](std::optional<cloud::ErrorModel> e) {
      EXPECT_FALSE(called) << "completion called twice";
      called = true;
      error = std::move(e);
    });
    EXPECT_TRUE(cloudtest::pumpUntil(world_.queue, [&] { return called; }));
    return error;
  }
  template <class R>
  static std::function<void(Done)> record(std::function<void(UacRecordCompletion<R>)> call,
                                          std::shared_ptr<R>* out = nullptr) {
    // Adapts an operation whose completion carries a typed record to the plain Done form run()
    // needs, optionally keeping the record through out.
    return [call, out](Done done) {
      call([done, out](std::shared_ptr<R> r, std::optional<cloud::ErrorModel> e) {
        if (out) *out = std::move(r);
        done(std::move(e));
      });
    };
  }

  // The data block of the last request to `path`, keys in wire order.
  OrderedJson lastData(std::string_view path) {
    auto recorded = world_.cloud->requestsTo("/api/" + std::string(path));
    // An unrequested path gives JSON null. A body that does not parse, or has no data, gives an
    // empty value. Neither equals any expected object.
    if (recorded.empty()) return nullptr;
    // With allow_exceptions false, a bad body parses to a discarded value instead of throwing, and
    // is_object then rejects it.
    auto body = OrderedJson::parse(recorded.back().request.body, nullptr, false);
    return body.is_object() && body.contains("data") ? body["data"] : OrderedJson();
  }
  std::size_t count(std::string_view path) { return world_.cloud->countTo("/api/" + std::string(path)); }

  // Opens a sealed value with the service's half of the key pair.
  std::optional<std::string> open(const std::string& sealed, const std::string& nonceText) {
    auto c = unb64url(sealed);
    auto n = unb64url(nonceText);
    // The ciphertext must at least hold the 16-byte authenticator, and the nonce must be exactly
    // 24 bytes.
    if (c.size() < crypto_box_MACBYTES || n.size() != crypto_box_NONCEBYTES) return std::nullopt;
    std::string plain(c.size() - crypto_box_MACBYTES, '\0');
    // The client sealed with serverPk_ and clientSk_, so the service side opens with clientPk_ and
    // serverSk_.
    if (crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()), c.data(), c.size(), n.data(),
                             clientPk_, serverSk_) != 0)
      return std::nullopt;
    return plain;
  }

  // Declared first because sender_ and defaults_ are built from world_, and members initialize in
  // declaration order.
  cloudtest::CloudWorld world_;
  cloud::NetManager sender_{world_.sessionConfig(), *world_.api, "cloud.test"};
  UACAccountOperations client_;
  platform::UserDefaults defaults_{world_.dir.path() / "defaults.json"};
  unsigned char serverPk_[crypto_box_PUBLICKEYBYTES], serverSk_[crypto_box_SECRETKEYBYTES];
  unsigned char clientPk_[crypto_box_PUBLICKEYBYTES], clientSk_[crypto_box_SECRETKEYBYTES];
  // The challenge routes read this at request time, so a test can flip it between calls.
  bool challengeWithoutKeys_ = false;
};

// Every plain operation: the path it reaches and the exact data block it sends.
TEST_F(UACAccountOperationsTest, PlainOperationsSendTheirPathAndData) {
  // Expected in the vendor fields of logout and of the sealed requests.
  const std::string vendor = AppUtils::appVendorCode();
  GroupsModel group;
  group.groupid = "G1";
  group.name = "Hall";
  GroupDidModel member;
  member.slot = "2";
  member.did = "D1";
  group.dids = std::vector<GroupDidModel>{member};
  // A group with no dids, sent on its own after the table.
  GroupsModel emptyGroup;
  emptyGroup.groupid = "G2";
  emptyGroup.name = "Empty";

  struct Case {
    UacOp op;
    std::function<void(Done)> call;
    OrderedJson data;
  };
  auto& c = client_;
  const std::vector<Case> cases = {
      {UacOp::signupCheck, [&](Done d) { c.signupCheck("0086139", d); }, {{"username", "0086139"}}},
      {UacOp::verifyCode,
       [&](Done d) { c.verifyCode("a@b.c", "signup", d); },
       {{"username", "a@b.c"}, {"action", "signup"}}},
      {UacOp::accountActive,
       [&](Done d) { c.accountActive("a@b.c", "1234", d); },
       {{"username", "a@b.c"}, {"verifyCode", "1234"}}},
      {UacOp::emailCheck,
       record<EmailCheckModel>([&](auto d) { c.emailCheck("e@x.y", d); }),
       {{"email", "e@x.y"}}},
      {UacOp::emailBindVerify,
       record<OauthModel>([&](auto d) { c.emailBindVerify("e@x.y", "77", d); }),
       {{"email", "e@x.y"},
        {"verifyCode", "77"},
        {"agentName", kAgentName},
        {"agentToken", kAgentToken},
        {"modelName", "mac"}}},
      {UacOp::logout,
       [&](Done d) { c.logout(d); },
       {{"agentName", kAgentName},
        {"agentToken", kAgentToken},
        {"osname", "ios"},
        {"modelName", "mac"},
        {"refreshToken", "refresh-now"},
        {"vendor", vendor}}},
      {UacOp::fastSignin,
       record<OauthModel>([&](auto d) { c.fastSignin("appleid", "tok", "DE", "", d); }),
       {{"allyName", "appleid"},
        {"allyToken", "tok"},
        {"agentName", kAgentName},
        {"modelName", "mac"},
        {"agentToken", kAgentToken},
        {"crCode", "DE"},
        {"ctCode", ""}}},
      {UacOp::fastLogout,
       [&](Done d) { c.fastLogout("appleid", "tok", d); },
       {{"allyName", "appleid"}, {"allyToken", "tok"}, {"refreshToken", "refresh-now"}}},
      {UacOp::shareCamera,
       record<ShareCameraModel>([&](auto d) { c.shareCamera("D1", d); }),
       {{"deviceId", "D1"}}},
      {UacOp::getShareInvitesInfo,
       record<ShareUserInviteModel>([&](auto d) { c.getShareInvitesInfo("D1", d); }),
       {{"deviceId", "D1"}}},
      {UacOp::bindInviteCamera, [&](Done d) { c.bindInviteCamera("INV", d); }, {{"inviteCode", "INV"}}},
      {UacOp::unbindInvitedCamera, [&](Done d) { c.unbindInvitedCamera("D1", d); }, {{"deviceId", "D1"}}},
      {UacOp::deleteShareEntry,
       [&](Done d) { c.deleteShareEntry("D1", "INV", d); },
       {{"deviceId", "D1"}, {"inviteCode", "INV"}}},
      {UacOp::deleteShareAll, [&](Done d) { c.deleteShareAll("D1", d); }, {{"deviceId", "D1"}}},
      {UacOp::disableShareEntry,
       [&](Done d) { c.disableShareEntry("D1", "U9", d); },
       {{"deviceId", "D1"}, {"receiverUid", "U9"}}},
      {UacOp::enableShareEntry,
       [&](Done d) { c.enableShareEntry("D1", "U9", d); },
       {{"deviceId", "D1"}, {"receiverUid", "U9"}}},
      {UacOp::createNewShare,
       record<ShareSendReceiverModel>([&](auto d) { c.createNewShare(OrderedJson(), d); }),
       OrderedJson::object()},
      {UacOp::modifyNewShare,
       [&](Done d) {
         c.modifyNewShare({{"z", 1}, {"a", {{"b", true}}}}, d);
       },
       {{"z", 1}, {"a", {{"b", true}}}}},
      {UacOp::delNewShare,
       [&](Done d) {
         c.delNewShare({{"k", "v"}}, d);
       },
       {{"k", "v"}}},
      {UacOp::receiveNewShare,
       [&](Done d) {
         c.receiveNewShare({{"k", "v"}}, d);
       },
       {{"k", "v"}}},
      {UacOp::delReceiveNewShare,
       [&](Done d) {
         c.delReceiveNewShare({{"k", "v"}}, d);
       },
       {{"k", "v"}}},
      {UacOp::addQuadGroup, [&](Done d) { c.addQuadGroup("Hall", d); }, {{"name", "Hall"}}},
      {UacOp::deleQuadGroup, [&](Done d) { c.deleQuadGroup("G1", d); }, {{"groupid", "G1"}}},
      {UacOp::syncQuadGroup,
       [&](Done d) { c.syncQuadGroup(group, d); },
       {{"group", {{"groupid", "G1"}, {"name", "Hall"}, {"dids", {{{"slot", "2"}, {"did", "D1"}}}}}}}},
      {UacOp::renameQuadGroup,
       [&](Done d) { c.renameQuadGroup("New", "G1", d); },
       {{"groupid", "G1"}, {"name", "New"}}},
      {UacOp::QuadGroupaddDevice,
       [&](Done d) { c.QuadGroupaddDevice("2", "D1", "G1", d); },
       {{"groupid", "G1"}, {"slot", "2"}, {"did", "D1"}}},
      {UacOp::QuadGroupDeleDevice,
       [&](Done d) { c.QuadGroupDeleDevice("2", "G1", d); },
       {{"groupid", "G1"}, {"slot", "2"}}},
      {UacOp::pinnerAdd, [&](Done d) { c.pinnerAdd("D1", d); }, {{"did", "D1"}}},
      {UacOp::pinnerDel, [&](Done d) { c.pinnerDel("D1", d); }, {{"did", "D1"}}},
  };
  // Collects each covered operation for the count check at the end.
  std::set<UacOp> covered;
  for (const auto& k : cases) {
    const auto& row = cloud::cloudOperation(k.op);
    SCOPED_TRACE(std::string(row.path));
    // Token replies store what they get, tokens included; each case starts from the same token.
    UACNetManager::sharedInstance().setMRefreshToken("refresh-now");
    // Requests are not cleared inside the loop, so a count of 1 also shows that no other case
    // reached this path.
    EXPECT_FALSE(run(k.call));
    EXPECT_EQ(count(row.path), 1u);
    // Comparing dumps of ordered JSON checks key order as well as values: modifyNewShare must keep
    // "z" before "a".
    EXPECT_EQ(lastData(row.path).dump(), k.data.dump());
    covered.insert(k.op);
  }
  // A group without members still goes out with its other fields.
  world_.cloud->clearRequests();
  EXPECT_FALSE(run([&](Done d) { c.syncQuadGroup(emptyGroup, d); }));
  // The group block leaves out dids entirely rather than sending an empty list.
  EXPECT_EQ(lastData("v1/group/sync").dump(),
            OrderedJson({{"group", {{"groupid", "G2"}, {"name", "Empty"}}}}).dump());
  // Every request carried the common meta block and a valid signature.
  for (const auto& r : world_.cloud->requests()) {
    auto body = OrderedJson::parse(r.request.body, nullptr, false);
    EXPECT_TRUE(body.is_object() && body.contains("meta") && body["meta"].is_object()) << r.request.path;
  }
  std::string problem;
  EXPECT_TRUE(world_.cloud->allSigned(&problem)) << problem;
  // The challenges, the sealed operations, the two list operations and the
  // account client's own eleven have tests of their own.
  std::size_t accountRows = 0;
  for (const auto& row : cloud::kCloudOperations)
    if (row.address == cloud::AddressKind::accountService || row.address == cloud::AddressKind::accountPortal)
      ++accountRows;
  // The 29 plain cases, the 2 challenges, the 6 sealed operations, the 2 list operations and the
  // 11 others must add up to every row addressed to the account service or portal. An account
  // operation added without a test breaks this equality.
  EXPECT_EQ(covered.size() + 2 + 6 + 2 + 11, accountRows);
}

TEST_F(UACAccountOperationsTest, ListOperationsHandBackEveryEntry) {
  // Two entries, only the first with ext, so both a nested record and its absence are parsed.
  route("v3/share-sending-info",
        simcloud::Reply::ok(nlohmann::json::array(
            {{{"deviceId", "D1"}, {"ext", {{"prodName", "P"}}}}, {{"deviceId", "D2"}}})));
  route("v3/share-receiving-info", simcloud::Reply::error(2001, "nothing shared"));
  std::optional<std::vector<ShareSendReceiverModel>> list;
  EXPECT_FALSE(run([&](Done d) {
    // On success, the list completion gets every entry, in reply order.
    client_.getShareSendInfo({{"page", 1}}, [&, d](auto l, auto e) {
      list = std::move(l);
      d(std::move(e));
    });
  }));
  EXPECT_EQ(lastData("v3/share-sending-info").dump(), OrderedJson({{"page", 1}}).dump());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].ext->prodName, "P");
  EXPECT_EQ((*list)[1].deviceId, "D2");

  auto error = run([&](Done d) {
    client_.getShareReceiveInfo(OrderedJson::object(), [d](auto l, auto e) {
      // On an error reply the list is absent, and the error carries the service code.
      EXPECT_FALSE(l);
      d(std::move(e));
    });
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->eCode, 2001);
  // rfind at 0 checks only that the message starts with the service text. Compare "wrong code
  // (1100)" further down, where the code is appended.
  EXPECT_EQ(error->eMessage.rfind("nothing shared", 0), 0u);
  // An empty parameter object still goes out as {}.
  EXPECT_EQ(lastData("v3/share-receiving-info").dump(), "{}");
}

TEST_F(UACAccountOperationsTest, SealedOperationsAskTheirChallengeAndSealWithItsKeys) {
  const std::string vendor = AppUtils::appVendorCode();
  struct Case {
    UacOp op;
    const char* challengePath;
    const char* action;
    std::function<void(Done)> call;
    std::vector<const char*> keys;  // the data keys in wire order
  };
  auto& c = client_;
  const std::vector<Case> cases = {
      {UacOp::regist,
       "v3/outer-challenge",
       "signup",
       [&](Done d) { c.regist("a@b.c", "pw-1", "DE", "", d); },
       {"username", "password", "nonce", "agentName", "agentToken", "vendor", "origin", "crCode", "ctCode"}},
      {UacOp::smsSignup,
       "v3/outer-challenge",
       "signup",
       [&](Done d) { c.smsSignup("0086139", "pw-1", "555", "CN", "86", d); },
       {"appVendorCode", "origin", "agentName", "agentToken", "username", "password", "nonce", "verifyCode",
        "crCode", "ctCode"}},
      {UacOp::resetPassword,
       "v3/outer-challenge",
       "resetpassword",
       [&](Done d) { c.resetPassword("a@b.c", "pw-1", d); },
       {"password", "nonce", "agentName", "agentToken", "username", "vendor", "origin"}},
      {UacOp::smsResetPassword,
       "v3/outer-challenge",
       "resetpassword",
       [&](Done d) { c.smsResetPassword("0086139", "pw-1", "555", d); },
       {"password", "nonce", "agentName", "agentToken", "username", "vendor", "origin", "appVendorCode",
        "verifyCode"}},
      {UacOp::changePassword,
       "v3/inner-challenge",
       "changepassword",
       [&](Done d) { c.changePassword("a@b.c", "pw-1", "pw-2", d); },
       {"password", "nonce", "agentName", "agentToken", "osName", "modelName", "newPassword",
        "refreshToken"}},
      {UacOp::emailBindRequest,
       "v3/inner-challenge",
       "emailbind",
       record<OauthModel>(
           [&](auto d) { c.emailBindRequest("0086139", "e@x.y", "phone", "AC", "1", "1", "pw-1", d); }),
       {"email", "agentToken", "agentName", "modelName", "identType", "allyCode", "needVerify", "needPwd",
        "pwdParam"}},
  };
  // Kept from the changePassword case for the checks after the loop.
  OrderedJson change, changeChallenge;
  for (const auto& k : cases) {
    const auto& row = cloud::cloudOperation(k.op);
    SCOPED_TRACE(std::string(row.path));
    // Clearing per case lets each count be exactly one challenge and one operation.
    world_.cloud->clearRequests();
    EXPECT_FALSE(run(k.call));
    EXPECT_EQ(count(k.challengePath), 1u);
    EXPECT_EQ(count(row.path), 1u);
    auto challenge = lastData(k.challengePath);
    // Each operation names its action in the challenge: signup, resetpassword, changepassword or
    // emailbind.
    EXPECT_EQ(challenge["action"], k.action);
    EXPECT_EQ(challenge["agentToken"], kAgentToken);
    auto data = lastData(row.path);
    std::vector<std::string> keys;
    for (auto it = data.begin(); it != data.end(); ++it) keys.push_back(it.key());
    // Key order is part of the wire format checked here.
    EXPECT_EQ(keys, std::vector<std::string>(k.keys.begin(), k.keys.end()));
    // emailBindRequest nests its nonce and sealed password under pwdParam; the others hold them at
    // the top level.
    const OrderedJson& sealedHolder = data.contains("pwdParam") ? data["pwdParam"] : data;
    const std::string nonce = sealedHolder["nonce"];
    EXPECT_EQ(nonce.size(), 32u);
    // The password opens with the service's keys only if the client sealed with the keys its
    // challenge returned.
    EXPECT_EQ(open(sealedHolder["password"], nonce), "pw-1");
    if (data.contains("username")) {
      // The challenge and the operation name the same user.
      EXPECT_EQ(data["username"], challenge["username"]);
    }
    if (data.contains("vendor")) {
      EXPECT_EQ(data["vendor"], vendor);
    }
    if (data.contains("appVendorCode")) {
      EXPECT_EQ(data["appVendorCode"], vendor);
    }
    if (data.contains("origin")) {
      EXPECT_EQ(data["origin"], "mac_device");
    }
    if (k.op == UacOp::changePassword) {
      change = data;
      changeChallenge = challenge;
    }
  }
  // The change of password: one nonce opens both values; the name only picks the challenge.
  ASSERT_TRUE(change.is_object());
  // newPassword is sealed with the same nonce as password.
  EXPECT_EQ(open(change["newPassword"], change["nonce"]), "pw-2");
  EXPECT_EQ(change["refreshToken"], "refresh-now");
  EXPECT_EQ(change["osName"], "ios");
  EXPECT_EQ(changeChallenge["username"], "a@b.c");
}

TEST_F(UACAccountOperationsTest, ChallengeOutcomesDecideWhatFollows) {
  // A failed challenge ends the operation with its error; nothing else goes out.
  world_.cloud->fault("/api/v3/outer-challenge", {simcloud::FaultKind::kCode, 1100, "bad user"});
  auto error = run([&](Done d) { client_.regist("a@b.c", "pw", "DE", "", d); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->eCode, 1100);
  EXPECT_EQ(count("v2/signup"), 0u);

  // A challenge without keys: registration still goes out with "" ...
  challengeWithoutKeys_ = true;
  EXPECT_FALSE(run([&](Done d) { client_.regist("a@b.c", "pw", "DE", "", d); }));
  EXPECT_EQ(lastData("v2/signup")["password"], "");
  // The nonce is still generated and sent, 32 characters long.
  EXPECT_EQ(std::string(lastData("v2/signup")["nonce"]).size(), 32u);
  // ... while the password changes send nothing and still complete, with an error.
  for (auto call : std::vector<std::function<void(Done)>>{
           [&](Done d) { client_.changePassword("a@b.c", "o", "n", d); },
           [&](Done d) { client_.resetPassword("a@b.c", "n", d); },
           [&](Done d) { client_.smsResetPassword("0086139", "n", "1", d); }}) {
    auto e = run(call);
    ASSERT_TRUE(e);
    // All three end with missingKeysError's code, and none reaches its own path.
    EXPECT_EQ(e->eCode, UACAccountOperations::missingKeysError().eCode);
  }
  EXPECT_EQ(count("v3/change-password") + count("v2/reset-password") + count("v2/sms-reset-password"), 0u);

  // E-mail binding without a password sends no "pwdParam" and asks the inner challenge all the same.
  world_.cloud->clearRequests();
  // challengeWithoutKeys_ is still set, which does not matter here because no password is sealed.
  EXPECT_FALSE(run(record<OauthModel>(
      [&](auto d) { client_.emailBindRequest("a@b.c", "e@x.y", "email", "", "0", "0", std::nullopt, d); })));
  EXPECT_EQ(count("v3/inner-challenge"), 1u);
  EXPECT_FALSE(lastData("v3/email-bind-req").contains("pwdParam"));
}

TEST_F(UACAccountOperationsTest, TokenRepliesAreStoredAndSwitchTheNode) {
  // A second node URL in the simulated world; fast sign-in should reach its host later on.
  const std::string node = world_.url("uac2");
  // The binding request reply lacks a refresh token: nothing stored, node still switched.
  route("v3/email-bind-req", simcloud::Reply::ok({{"accessToken", "a1"}, {"ident", {{"uacNodeUrl", node}}}}));
  cloud::AccessNodeModel cached;
  cached.uacNodeUrl = "https://old.cloud.test";
  // A cached node for the phone account, which the binding reply must clear.
  Login::saveUacNode("0086139", cached);
  UACNetManager::sharedInstance().setMAccessToken("before");
  std::shared_ptr<OauthModel> reply;
  EXPECT_FALSE(run(record<OauthModel>(
      [&](auto d) { client_.emailBindRequest("0086139", "e@x.y", "phone", "", "0", "0", std::nullopt, d); },
      &reply)));
  ASSERT_TRUE(reply);
  // The reply has no refresh token, so neither token nor record is stored. The cached node is
  // still dropped, and the uac host moves to the reply's node.
  EXPECT_EQ(UACNetManager::sharedInstance().mAccessToken(), "before");
  EXPECT_FALSE(Login::userOauth());
  EXPECT_FALSE(Login::getUacNode("0086139"));
  EXPECT_EQ(world_.api->host(cloud::ServiceHost::uac), node);

  // Fast sign-in stores the record as the sign-in does; the next request goes to the new node.
  route("v1/fast-signin", simcloud::Reply::ok({{"accessToken", "a2"},
                                               {"refreshToken", "r2"},
                                               {"accessExpiresIn", 400},
                                               {"refreshExpiresIn", 1000}}));
  EXPECT_FALSE(run(record<OauthModel>([&](auto d) { client_.fastSignin("appleid", "t", "DE", "", d); })));
  // The request after the switch reached the new host.
  EXPECT_EQ(world_.cloud->requestsTo("/api/v1/fast-signin").back().host.rfind("uac2.cloud.test", 0), 0u);
  EXPECT_EQ(UACNetManager::sharedInstance().mAccessToken(), "a2");
  EXPECT_EQ(UACNetManager::sharedInstance().mRefreshToken(), "r2");
  auto stored = Login::userOauth();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->accessToken, "a2");
  ASSERT_TRUE(stored->accessExpiresTmp && stored->refreshExpiresTmp);
  // Both stamps take the same clock reading: refresh is 1000 seconds ahead, and access is three
  // quarters of 400, so 300. They therefore differ by 700.
  EXPECT_EQ(*stored->refreshExpiresTmp - *stored->accessExpiresTmp, 1000 - 300);

  // An error stores nothing.
  route("v3/email-bind-verify", simcloud::Reply::error(1100, "wrong code"));
  auto error = run(record<OauthModel>([&](auto d) { client_.emailBindVerify("e@x.y", "1", d); }));
  ASSERT_TRUE(error);
  // On this path the error text carries the code in parentheses after the service message.
  EXPECT_EQ(error->eMessage, "wrong code (1100)");
  // The failed verify left the token from fast sign-in in place.
  EXPECT_EQ(UACNetManager::sharedInstance().mAccessToken(), "a2");
}

// A success that brings no access token must not pass for a sign-in: it
// completes with an error and leaves the tokens, the stored record and the
// account service's node as they were.
TEST_F(UACAccountOperationsTest, TokenRepliesWithoutTokensFailAndChangeNothing) {
  const std::string node = world_.url("uac-elsewhere");
  struct Case {
    const char* name;
    std::string path;
    std::function<void(Done)> call;
    simcloud::Reply reply;
  };
  const std::vector<Case> cases{
      {"fast sign-in, no record", "v1/fast-signin",
       record<OauthModel>([&](auto d) { client_.fastSignin("appleid", "t", "DE", "", d); }),
       simcloud::Reply::json({{"ok", 1}})},
      {"fast sign-in, empty record", "v1/fast-signin",
       record<OauthModel>([&](auto d) { client_.fastSignin("appleid", "t", "DE", "", d); }),
       simcloud::Reply::ok(nlohmann::json::object())},
      {"fast sign-in, refresh token only", "v1/fast-signin",
       record<OauthModel>([&](auto d) { client_.fastSignin("appleid", "t", "DE", "", d); }),
       simcloud::Reply::ok({{"refreshToken", "r9"}, {"refreshExpiresIn", 1000}})},
      {"e-mail verification, no record", "v3/email-bind-verify",
       record<OauthModel>([&](auto d) { client_.emailBindVerify("e@x.y", "1", d); }),
       simcloud::Reply::json({{"ok", 1}})},
      {"e-mail verification, node but no tokens", "v3/email-bind-verify",
       record<OauthModel>([&](auto d) { client_.emailBindVerify("e@x.y", "1", d); }),
       simcloud::Reply::ok({{"ident", {{"uacNodeUrl", node}}}})},
  };
  OauthModel before;
  before.accessToken = "a-kept";
  before.refreshToken = "r-kept";
  // Each case starts from the same stored record and tokens, so a change made by one case cannot
  // hide in the next.
  for (const auto& c : cases) {
    Login::saveOauth(before);
    UACNetManager::sharedInstance().setMAccessToken("a-kept");
    UACNetManager::sharedInstance().setMRefreshToken("r-kept");
    // The host is read before the call to show it unchanged afterwards, including in the case
    // whose reply names another node.
    const std::string host = world_.api->host(cloud::ServiceHost::uac);
    route(c.path, c.reply);
    auto error = run(c.call);
    ASSERT_TRUE(error) << c.name;
    // -1 with kNoModelMessage marks a success that brought no usable record.
    EXPECT_EQ(error->eCode, -1) << c.name;
    EXPECT_EQ(error->eMessage, cloud::ErrorModel::kNoModelMessage) << c.name;
    EXPECT_EQ(UACNetManager::sharedInstance().mAccessToken(), "a-kept") << c.name;
    EXPECT_EQ(UACNetManager::sharedInstance().mRefreshToken(), "r-kept") << c.name;
    auto stored = Login::userOauth();
    ASSERT_TRUE(stored) << c.name;
    EXPECT_EQ(stored->accessToken, "a-kept") << c.name;
    EXPECT_EQ(world_.api->host(cloud::ServiceHost::uac), host) << c.name;
  }
}

TEST_F(UACAccountOperationsTest, AccountActivationKeepsTheServiceMessage) {
  route("v2/account-active", simcloud::Reply::error(1200, "code expired"));
  auto error = run([&](Done d) { client_.accountActive("a@b.c", "1", d); });
  ASSERT_TRUE(error);
  // Unlike the token operations' errors, activation keeps the bare service message, without the
  // code.
  EXPECT_EQ(error->eMessage, "code expired");
}

TEST(EmailCheckModelTest, MissingKeysKeepTheirDefaults) {
  // parse reads the status and result envelope; only curAccount.isAccount is present.
  auto reply = cloud::parse<EmailCheckModel>(
      cloud::Json::parse(R"({"status":"ok","result":{"curAccount":{"isAccount":true}}})"));
  ASSERT_TRUE(reply.record);
  ASSERT_TRUE(reply.record->curAccount);
  EXPECT_TRUE(reply.record->curAccount->isAccount);
  // Keys missing from curAccount default to false, while the missing emailAccount stays absent.
  EXPECT_FALSE(reply.record->curAccount->hasDevice);
  EXPECT_FALSE(reply.record->emailAccount);
  // An empty result still yields a record, with both parts absent.
  auto empty = cloud::parse<EmailCheckModel>(cloud::Json::parse(R"({"status":"ok","result":{}})"));
  ASSERT_TRUE(empty.record);
  EXPECT_FALSE(empty.record->curAccount);
  EXPECT_FALSE(empty.record->emailAccount);
}

}  // namespace
}  // namespace norvale::account
