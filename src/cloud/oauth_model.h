#pragma once
// The token record of sign-in and token refresh (OauthModel) with the
// account's identity (IdentModel) and its linked accounts (AllyModel).
// Filled by the record mapping from replies; the request core reads its
// tokens and expiry marks, and the session store (account layer) keeps it as
// a keyed archive (classes "OauthModel", "IdentModel", "AllyModel", every
// field under its own name; on reading, a value of another kind leaves the
// field absent and the reader always yields a record). Plain values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cloud/result_model.h"
#include "platform/keyed_archive.h"

namespace norvale::cloud {

struct AllyModel : ResultModel {
  std::optional<std::string> allyName;
  std::optional<std::string> alias;
  std::optional<std::string> allyCode;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> createTs;
  std::optional<bool> isPrivateEmail;
  std::optional<std::string> isVerifiedEmail;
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

struct IdentModel : ResultModel {
  std::optional<std::vector<AllyModel>> allies;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> status;
  std::optional<std::string> region;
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

struct OauthModel : ResultModel {
  std::optional<std::int64_t> accessExpiresIn;
  std::optional<std::string> accessToken;
  std::optional<std::int64_t> refreshExpiresIn;
  std::optional<std::string> refreshToken;
  std::optional<std::string> scope;
  std::optional<std::string> tokenType;
  std::optional<std::string> signToken;
  std::optional<std::string> alias;
  std::optional<IdentModel> ident;
  std::optional<std::string> uid;
  std::optional<std::int64_t> refreshExpiresTmp;
  std::optional<std::int64_t> accessExpiresTmp;

  static constexpr auto fields() {
    using M = OauthModel;
    return std::make_tuple(
        field("accessExpiresIn", &M::accessExpiresIn), field("accessToken", &M::accessToken),
        field("refreshExpiresIn", &M::refreshExpiresIn), field("refreshToken", &M::refreshToken),
        field("scope", &M::scope), field("tokenType", &M::tokenType), field("signToken", &M::signToken),
        field("alias", &M::alias), field("ident", &M::ident), field("uid", &M::uid),
        field("refreshExpiresTmp", &M::refreshExpiresTmp), field("accessExpiresTmp", &M::accessExpiresTmp));
  }

  // The identity's region, none when either is absent.
  std::optional<std::string> accountRegion() const { return ident ? ident->region : std::nullopt; }

  // Expiry marks from `now_s` (whole seconds since 1970): the refresh token's
  // end, and three quarters of the access lifetime ahead (integer division
  // toward zero). A missing lifetime counts as 0. Lifetimes come from the
  // server: the sums saturate at the 64-bit limits and three quarters are
  // taken without forming the product, so no lifetime wraps a mark into the
  // past.
  void setExpiresTime(std::int64_t now_s);

  static constexpr std::string_view archiveClassName = "OauthModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static OauthModel initWithCoder(const platform::KeyedUnarchiver& coder);
};

}  // namespace norvale::cloud
