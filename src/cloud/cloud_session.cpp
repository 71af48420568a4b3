/*
 * Keeps one process-wide CloudSession behind a mutex so any thread can read or replace it. When
 * nothing is installed, or after a null is installed, readers get a signed-out session. That
 * session reports no user, no tokens and no stored nodes, and every write to it is ignored.
 */
#include "cloud/cloud_session.h"

#include <mutex>

namespace norvale::cloud {

namespace {

class SignedOutSession final : public CloudSession {
 public:
  std::shared_ptr<OauthModel> userOauth() const override { return nullptr; }
  bool isLogin() const override { return false; }
  void saveOauth(const OauthModel&) override {}
  std::string accessToken() const override { return {}; }
  std::string refreshToken() const override { return {}; }
  void setTokens(std::optional<std::string>, std::optional<std::string>) override {}
  void doLogout() override {}
  LoginType getAccountLoginType() const override { return LoginType::email; }
  std::optional<std::string> curUsername() const override { return std::nullopt; }
  std::string currentUacNodeAccountKey() const override { return {}; }
  std::optional<std::string> loginCountryCode(const std::string&) const override { return std::nullopt; }
  std::optional<AccessNodeModel> getUacNode(const std::string&) const override { return std::nullopt; }
  void saveUacNode(const std::string&, const AccessNodeModel&) override {}
};

std::mutex sessionMutex;
std::shared_ptr<CloudSession> installedSession;

}  // namespace

std::shared_ptr<CloudSession> currentCloudSession() {
  std::lock_guard lock(sessionMutex);
  // The signed-out session is created lazily here, so reads after installCloudSession(nullptr)
  // also get one. Callers hold their own shared_ptr, so a session replaced later stays alive for
  // them.
  if (!installedSession) installedSession = std::make_shared<SignedOutSession>();
  return installedSession;
}

void installCloudSession(std::shared_ptr<CloudSession> session) {
  std::lock_guard lock(sessionMutex);
  installedSession = std::move(session);
}

std::string loginStringType(LoginType type) {
  switch (type) {
    case LoginType::moblie:
      return "phone";
    case LoginType::email:
      return "email";
    case LoginType::apple:
      return "ally";
  }
  // Reached only for a value outside the three enumerators, such as a cast integer, which falls
  // back to "email".
  return "email";
}

}  // namespace norvale::cloud
