#pragma once
// UACNetManager: the account-service client. This part holds the current
// access and refresh tokens, which the session store, the request gate and
// the signer read and write; created on first use with the tokens of the
// stored sign-in record. Threads: any; a lock keeps each token whole.

#include <mutex>
#include <optional>
#include <string>

namespace norvale::account {

class UACNetManager {
 public:
  static UACNetManager& sharedInstance();

  UACNetManager(const UACNetManager&) = delete;
  UACNetManager& operator=(const UACNetManager&) = delete;

  std::optional<std::string> mAccessToken() const;
  void setMAccessToken(std::optional<std::string> token);
  std::optional<std::string> mRefreshToken() const;
  void setMRefreshToken(std::optional<std::string> token);
  // The tokens, or "" when none.
  std::string accessToken() const;
  std::string refreshToken() const;

 private:
  UACNetManager();

  mutable std::mutex mutex_;
  std::optional<std::string> accessToken_;
  std::optional<std::string> refreshToken_;
};

}  // namespace norvale::account
