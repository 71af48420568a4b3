/*
 * Simulates the cloud's account endpoints over a shared State that the route handlers reach
 * through weak pointers, so a handler called after the service is gone answers 500 with "gone". A
 * challenge makes two libsodium box key pairs for the user name and keeps them; sign-in opens the
 * sealed password with the kept client public key and service secret key, compares it with the
 * registered one and, on success, numbers a new token set and stores it in the cloud. Request data
 * keys are checked only to record problems; they never change the reply.
 */
#include "simcloud/account_routes.h"

#include <array>

#include <sodium.h>

namespace norvale::simcloud {
namespace {

// sodium_base64_encoded_len counts the terminating NUL, so the string is trimmed by one: 32 bytes
// in the original variant give 44 characters.
std::string base64(const std::uint8_t* bytes, std::size_t size, int variant) {
  std::string out(sodium_base64_encoded_len(size, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, variant);
  out.resize(out.size() - 1);
  return out;
}

// Decodes into a buffer of maxSize bytes; input that would decode to more, or is not valid in the
// URL-safe variant, gives nullopt, and the result is cut to the decoded length.
std::optional<std::vector<std::uint8_t>> fromUrlSafe(const std::string& text, std::size_t maxSize) {
  std::vector<std::uint8_t> out(maxSize);
  std::size_t length = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_URLSAFE) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

struct KeyPair {
  std::array<std::uint8_t, crypto_box_PUBLICKEYBYTES> pub{};
  std::array<std::uint8_t, crypto_box_SECRETKEYBYTES> sec{};
};

}  // namespace

struct AccountService::State {
  explicit State(SimCloud& c) : cloud(c) {}
  SimCloud& cloud;
  mutable std::mutex mutex;
  std::map<std::string, std::string> passwords;
  // Per account name: the service's secret key and the client's public key
  // of the last challenge.
  std::map<std::string, std::pair<KeyPair, KeyPair>> challenges;
  std::vector<std::string> opened;
  std::vector<std::string> problems;
  bool withoutKeys = false;
  int signIns = 0;
  int issued = 0;

  // Non-object JSON yields null data, which fails the object check with error 1100. The outer and
  // inner routes expect different key sets. The kept keys replace any earlier challenge for the
  // name, so only the last can open a password; with withoutKeys the keys are still kept but the
  // reply is empty.
  Reply challenge(const Recorded& rec, bool inner) {
    const auto data =
        rec.json.is_object() ? rec.json.value("data", nlohmann::json::object()) : nlohmann::json();
    if (!data.is_object() || !data.contains("username")) return Reply::error(1100, "username missing");
    checkKeys(data, inner ? std::vector<std::string>{"username", "action", "agentName", "agentToken",
                                                     "appVendorCode", "origin", "accountType"}
                          : std::vector<std::string>{"username", "action", "agentName", "agentToken",
                                                     "vendor", "origin"});
    std::pair<KeyPair, KeyPair> keys;
    crypto_box_keypair(keys.first.pub.data(), keys.first.sec.data());
    crypto_box_keypair(keys.second.pub.data(), keys.second.sec.data());
    std::lock_guard lock(mutex);
    challenges[data.value("username", "")] = keys;
    if (withoutKeys) return Reply::ok(nlohmann::json::object());
    // The first pair's secret key stays with the service; the client receives its own pair, secret
    // key included.
    return Reply::ok(
        {{"serverPubKey", base64(keys.first.pub.data(), 32, sodium_base64_VARIANT_ORIGINAL)},
         {"clientPubKey", base64(keys.second.pub.data(), 32, sodium_base64_VARIANT_ORIGINAL)},
         {"clientSecretKey", base64(keys.second.sec.data(), 32, sodium_base64_VARIANT_ORIGINAL)}});
  }

  // A key that is missing or not a string is recorded as missing; the caller goes on either way.
  void checkKeys(const nlohmann::json& data, const std::vector<std::string>& keys) {
    std::lock_guard lock(mutex);
    for (const auto& k : keys)
      if (!data.contains(k) || !data[k].is_string()) problems.push_back("missing " + k);
  }

  void expect(const nlohmann::json& data, const std::string& key, const std::string& value) {
    // The default cannot equal an expected value, so a missing key counts as wrong even where the
    // expected value is empty.
    if (data.value(key, std::string("\x01")) != value) {
      std::lock_guard lock(mutex);
      problems.push_back(key + " is not \"" + value + "\"");
    }
  }

  // Returns an empty string when the name has no challenge, the nonce or password does not decode,
  // the nonce has the wrong length, the sealed text is shorter than its MAC or the box fails to
  // open. The challenge is not removed, so repeated sign-ins open with the same keys.
  std::string open(const std::string& username, const nlohmann::json& data) {
    std::lock_guard lock(mutex);
    auto it = challenges.find(username);
    if (it == challenges.end()) return {};
    auto nonce = fromUrlSafe(data.value("nonce", ""), crypto_box_NONCEBYTES);
    auto sealed = fromUrlSafe(data.value("password", ""), 4096);
    if (!nonce || nonce->size() != crypto_box_NONCEBYTES || !sealed || sealed->size() < crypto_box_MACBYTES)
      return {};
    std::string plain(sealed->size() - crypto_box_MACBYTES, '\0');
    // Opened with the client public key of the challenge and the service's secret key; the
    // plaintext is the sealed text minus its MAC.
    if (crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()), sealed->data(), sealed->size(),
                             nonce->data(), it->second.second.pub.data(), it->second.first.sec.data()) != 0)
      return {};
    return plain;
  }

  Reply signIn(const Recorded& rec) {
    const auto data =
        rec.json.is_object() ? rec.json.value("data", nlohmann::json::object()) : nlohmann::json();
    if (!data.is_object()) return Reply::error(1100, "no data");
    checkKeys(data, {"username", "password", "nonce", "agentName", "agentToken", "osName", "modelName",
                     "clientId", "clientSecret", "grantType", "scope", "vendor", "origin"});
    expect(data, "osName", "ios");
    expect(data, "modelName", "mac");
    expect(data, "clientId", "");
    expect(data, "clientSecret", "");
    expect(data, "grantType", "password");
    expect(data, "scope", "all");
    expect(data, "origin", "mac_device");
    const std::string username = data.value("username", "");
    const std::string password = open(username, data);
    // Every attempt, failed or not, is logged and counted below; expiry fields come from the
    // cloud's current tokens.
    Tokens t = cloud.tokens();
    {
      std::lock_guard lock(mutex);
      opened.push_back(password);
      ++signIns;
      auto known = passwords.find(username);
      // Fails for an unknown name, a password that could not be opened, or a mismatch; an account
      // registered with an empty password therefore never signs in.
      if (known == passwords.end() || password.empty() || known->second != password)
        return Reply::error(1001, "account or password error");
      // Tokens are numbered by successful sign-ins: the second success hands out signin-access-2,
      // signin-refresh-2 and signin-sign-2.
      ++issued;
      t.accessToken = "signin-access-" + std::to_string(issued);
      t.refreshToken = "signin-refresh-" + std::to_string(issued);
      t.signToken = "signin-sign-" + std::to_string(issued);
    }
    cloud.setTokens(t);
    return Reply::ok({{"accessExpiresIn", t.accessExpiresIn},
                      {"accessToken", t.accessToken},
                      {"refreshExpiresIn", t.refreshExpiresIn},
                      {"refreshToken", t.refreshToken},
                      {"scope", "all"},
                      {"tokenType", "bearer"},
                      {"signToken", t.signToken},
                      {"uid", "uid-" + username},
                      {"ident", {{"email", username}, {"region", "DE"}, {"status", "1"}}}});
  }
};

AccountService::AccountService(SimCloud& cloud, std::string pathPrefix)
    : state_(std::make_shared<State>(cloud)) {
  // If libsodium cannot be initialised, none of the routes below is installed.
  if (sodium_init() < 0) return;
  std::weak_ptr<State> weak = state_;
  cloud.route(pathPrefix + "/v3/outer-challenge", [weak](const Recorded& rec) {
    auto s = weak.lock();
    return s ? s->challenge(rec, false) : Reply::error(500, "gone");
  });
  cloud.route(pathPrefix + "/v3/inner-challenge", [weak](const Recorded& rec) {
    auto s = weak.lock();
    return s ? s->challenge(rec, true) : Reply::error(500, "gone");
  });
  cloud.route(pathPrefix + "/v1/signin", [weak](const Recorded& rec) {
    auto s = weak.lock();
    return s ? s->signIn(rec) : Reply::error(500, "gone");
  });
  // Needs no state and answers empty arrays for every account.
  cloud.route(pathPrefix + "/v3/device-list", [](const Recorded&) {
    return Reply::ok({{"conDevices", nlohmann::json::array()},
                      {"devGenerals", nlohmann::json::array()},
                      {"regions", nlohmann::json::array()},
                      {"invites", nlohmann::json::array()},
                      {"devGroups", nlohmann::json::array()},
                      {"devPinners", nlohmann::json::array()}});
  });
}

AccountService::~AccountService() = default;

// A second call for the same name replaces its password.
void AccountService::addAccount(const std::string& username, const std::string& password) {
  std::lock_guard lock(state_->mutex);
  state_->passwords[username] = password;
}

std::vector<std::string> AccountService::openedPasswords() const {
  std::lock_guard lock(state_->mutex);
  return state_->opened;
}

std::vector<std::string> AccountService::problems() const {
  std::lock_guard lock(state_->mutex);
  return state_->problems;
}

void AccountService::setChallengeWithoutKeys(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->withoutKeys = on;
}

int AccountService::signIns() const {
  std::lock_guard lock(state_->mutex);
  return state_->signIns;
}

}  // namespace norvale::simcloud
