#pragma once
// The token record of sign-in and token refresh (OauthModel) with the
// account's identity (IdentModel) and its linked accounts (AllyModel).
// Filled by the record mapping from replies; stored by the session store as
// a keyed archive (classes "OauthModel", "IdentModel", "AllyModel", every
// field under its own name; on reading, a value of another kind leaves the
// field absent and the reader always yields a record). Plain values.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "account/login_type.h"
#include "cloud/result_model.h"
#include "platform/keyed_archive.h"

namespace norvale::account {

using cloud::field;

struct AllyModel : cloud::ResultModel {
  std::optional<std::string> allyName;  // "appleid" marks an Apple ID
  std::optional<std::string> alias;
  std::optional<std::string> allyCode;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> createTs;
  std::optional<bool> isPrivateEmail;
  std::optional<std::string> isVerifiedEmail;  // a text, not a Boolean
  std::optional<std::string> username;

  static constexpr auto fields() {
    using M = AllyModel;
    return std::make_tuple(field("allyName", &M::allyName), field("alias", &M::alias),
                           field("allyCode", &M::allyCode), field("phone", &M::phone),
                           field("email", &M::email), field("createTs", &M::createTs),
                           field("isPrivateEmail", &M::isPrivateEmail),
                           field("isVerifiedEmail", &M::isVerifiedEmail), field("username", &M::username));
  }

  static constexpr std::string_view archiveClassName = "AllyModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static AllyModel initWithCoder(const platform::KeyedUnarchiver& coder);
};

struct IdentModel : cloud::ResultModel {
  std::optional<std::vector<AllyModel>> allies;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> status;
  std::optional<std::string> region;  // the account's region code
  std::optional<std::string> uacNodeUrl;
  std::optional<std::string> nodeName;

  static constexpr auto fields() {
    using M = IdentModel;
    return std::make_tuple(field("allies", &M::allies), field("email", &M::email), field("phone", &M::phone),
                           field("status", &M::status), field("region", &M::region),
                           field("uacNodeUrl", &M::uacNodeUrl), field("nodeName", &M::nodeName));
  }

  static constexpr std::string_view archiveClassName = "IdentModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static IdentModel initWithCoder(const platform::KeyedUnarchiver& coder);
};

struct OauthModel : cloud::ResultModel {
  std::optional<std::int64_t> accessExpiresIn;  // seconds
  std::optional<std::string> accessToken;
  std::optional<std::int64_t> refreshExpiresIn;  // seconds
  std::optional<std::string> refreshToken;
  std::optional<std::string> scope;
  std::optional<std::string> tokenType;
  std::optional<std::string> signToken;  // key of every request signature
  std::optional<std::string> alias;
  std::optional<IdentModel> ident;
  std::optional<std::string> uid;
  std::optional<std::int64_t> refreshExpiresTmp;  // seconds since 1970
  std::optional<std::int64_t> accessExpiresTmp;   // seconds since 1970

  static constexpr auto fields() {
    using M = OauthModel;
    return std::make_tuple(
        field("accessExpiresIn", &M::accessExpiresIn), field("accessToken", &M::accessToken),
        field("refreshExpiresIn", &M::refreshExpiresIn), field("refreshToken", &M::refreshToken),
        field("scope", &M::scope), field("tokenType", &M::tokenType), field("signToken", &M::signToken),
        field("alias", &M::alias), field("ident", &M::ident), field("uid", &M::uid),
        field("refreshExpiresTmp", &M::refreshExpiresTmp), field("accessExpiresTmp", &M::accessExpiresTmp));
  }

  // The identity's region; none without identity.
  std::optional<std::string> accountRegion() const;
  // For `apple`: the first ally whose allyName is exactly "appleid"; none otherwise.
  std::optional<AllyModel> getAlly(LoginType type) const;
  // Refresh expiry at now + refreshExpiresIn, access expiry at now plus three
  // quarters of accessExpiresIn (integer division toward zero); a missing
  // lifetime counts 0. Sums saturate at the int64 range.
  void setExpiresTime();

  static constexpr std::string_view archiveClassName = "OauthModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static OauthModel initWithCoder(const platform::KeyedUnarchiver& coder);
};

// Whole seconds since 1970 now by the request core's clock
// (ClientIdentity::now, the foundation's timeStamp read back; 0 when that
// fails), or what the installed source says.
std::int64_t currentTimeStamp();
// Installs the clock of currentTimeStamp (tests, and the application to share
// the request core's clock); null restores the system clock. Any thread.
void setCurrentTimeSource(std::function<std::int64_t()> source);

}  // namespace norvale::account
