#pragma once
// The account service of the simulated cloud: outer and inner challenges
// with a fresh key pair per challenge, sign-in that opens the sealed password
// with libsodium and checks every data key, and an empty device list. Token
// refresh and the node query are the simulated cloud's own routes; sign-in
// hands out a new token set there, so refresh and signature checks follow it.
//
// Threads: installed once; its handlers run on the server's threads, and
// every member may be called from any thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "simcloud/sim_cloud.h"

namespace norvale::simcloud {

class AccountService {
 public:
  // Routes under `pathPrefix` (the path of the service's base URL, "/api").
  explicit AccountService(SimCloud& cloud, std::string pathPrefix = "/api");
  ~AccountService();
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  // An account the service knows, with its password.
  void addAccount(const std::string& username, const std::string& password);

  // What the service saw: the passwords it opened from sign-ins, in order
  // ("" for one it could not open), and the data keys it found missing or wrong.
  std::vector<std::string> openedPasswords() const;
  std::vector<std::string> problems() const;
  // Challenges leave out their keys while set (to test the client).
  void setChallengeWithoutKeys(bool on);
  int signIns() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace norvale::simcloud
