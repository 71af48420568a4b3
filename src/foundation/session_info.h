#pragma once
// What the identity helpers need of the sign-in session store. The account
// layer installs its implementation with AppUtils::setSessionInfo; until then
// nobody is signed in.
#include <optional>
#include <string>

namespace norvale {

class SessionInfo {
 public:
  virtual ~SessionInfo() = default;
  // Whether a session is stored and its refresh token has not expired.
  virtual bool isLogin() const = 0;
  // The region code of the stored sign-in record's identity, if any.
  virtual std::optional<std::string> accountRegion() const = 0;
  // The signed-in user name, if any.
  virtual std::optional<std::string> curUsername() const = 0;
};

}  // namespace norvale
