#pragma once
// What the request core needs of the signed-in session (the session store and
// the account client live in the account layer, which installs its
// implementation with installCloudSession). Until something is installed
// nobody is signed in: no record, no tokens, nothing cached.
//
// Threads: the request core calls these on the main thread; current() and
// installCloudSession() may be called from any thread.
#include <memory>
#include <optional>
#include <string>

#include "cloud/access_node_model.h"
#include "cloud/login_type.h"
#include "cloud/oauth_model.h"

namespace norvale::cloud {

class CloudSession {
 public:
  virtual ~CloudSession() = default;

  // The stored sign-in record (a new copy per call); none when there is none.
  virtual std::shared_ptr<OauthModel> userOauth() const = 0;
  // Whether a user is signed in (the stored flag, with an unexpired refresh token).
  virtual bool isLogin() const = 0;
  // Stores the record as the session's sign-in record.
  virtual void saveOauth(const OauthModel& record) = 0;
  // The account client's current tokens ("" when none), and their replacement.
  virtual std::string accessToken() const = 0;
  virtual std::string refreshToken() const = 0;
  virtual void setTokens(std::optional<std::string> access, std::optional<std::string> refresh) = 0;
  // The local sign-out; sends nothing.
  virtual void doLogout() = 0;

  // What the account-node lookup reads of the session store.
  virtual LoginType getAccountLoginType() const = 0;
  virtual std::optional<std::string> curUsername() const = 0;
  virtual std::string currentUacNodeAccountKey() const = 0;
  // The dialling code stored for a user name, none when none is stored.
  virtual std::optional<std::string> loginCountryCode(const std::string& username) const = 0;
  virtual std::optional<AccessNodeModel> getUacNode(const std::string& key) const = 0;
  virtual void saveUacNode(const std::string& key, const AccessNodeModel& node) = 0;
};

// The installed session; a signed-out one until something is installed.
std::shared_ptr<CloudSession> currentCloudSession();
// Null restores the signed-out session.
void installCloudSession(std::shared_ptr<CloudSession> session);

// "phone", "email" or "ally".
std::string loginStringType(LoginType type);

}  // namespace norvale::cloud
