#pragma once
// The key pair of one sign-in challenge, the reply of "v3/outer-challenge"
// and "v3/inner-challenge": the service's public key and the secret half of
// the pair it made for this client, both standard Base64 of 32 bytes. Kept
// only for the operation that asked for it. Plain value.
#include <optional>
#include <string>
#include <tuple>

#include "cloud/result_model.h"

namespace norvale::account {

struct ChallengeModel : cloud::ResultModel {
  std::optional<std::string> serverPubKey;
  std::optional<std::string> clientPubKey;  // carried, never read
  std::optional<std::string> clientSecretKey;
  static constexpr auto fields() {
    using M = ChallengeModel;
    return std::make_tuple(cloud::field("serverPubKey", &M::serverPubKey),
                           cloud::field("clientPubKey", &M::clientPubKey),
                           cloud::field("clientSecretKey", &M::clientSecretKey));
  }
};

}  // namespace norvale::account
