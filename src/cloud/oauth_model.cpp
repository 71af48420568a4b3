#include "cloud/oauth_model.h"

#include <limits>

namespace norvale::cloud {
namespace {

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

// trunc(3n / 4) without forming 3n: n = 4q + r with r of n's sign, so the
// result is 3q + trunc(3r / 4), and 3q always fits.
std::int64_t threeQuarters(std::int64_t lifetime) {
  const std::int64_t q = lifetime / 4;
  const std::int64_t r = lifetime % 4;
  return 3 * q + (3 * r) / 4;
}

}  // namespace

void AllyModel::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeIfPresent("allyName", allyName);
  coder.encodeIfPresent("alias", alias);
  coder.encodeIfPresent("allyCode", allyCode);
  coder.encodeIfPresent("phone", phone);
  coder.encodeIfPresent("email", email);
  coder.encodeIfPresent("createTs", createTs);
  coder.encodeIfPresent("isPrivateEmail", isPrivateEmail);
  coder.encodeIfPresent("isVerifiedEmail", isVerifiedEmail);
  coder.encodeIfPresent("username", username);
}

AllyModel AllyModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  AllyModel m;
  m.allyName = coder.decodeText("allyName");
  m.alias = coder.decodeText("alias");
  m.allyCode = coder.decodeText("allyCode");
  m.phone = coder.decodeText("phone");
  m.email = coder.decodeText("email");
  m.createTs = coder.decodeText("createTs");
  m.isPrivateEmail = coder.decodeBool("isPrivateEmail");
  m.isVerifiedEmail = coder.decodeText("isVerifiedEmail");
  m.username = coder.decodeText("username");
  return m;
}

void IdentModel::encodeWithCoder(platform::KeyedArchiver& coder) const {
  if (allies) coder.encodeObjects("allies", *allies);
  coder.encodeIfPresent("email", email);
  coder.encodeIfPresent("phone", phone);
  coder.encodeIfPresent("status", status);
  coder.encodeIfPresent("region", region);
  coder.encodeIfPresent("uacNodeUrl", uacNodeUrl);
  coder.encodeIfPresent("nodeName", nodeName);
}

IdentModel IdentModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  IdentModel m;
  m.allies = coder.decodeObjects<AllyModel>("allies");
  m.email = coder.decodeText("email");
  m.phone = coder.decodeText("phone");
  m.status = coder.decodeText("status");
  m.region = coder.decodeText("region");
  m.uacNodeUrl = coder.decodeText("uacNodeUrl");
  m.nodeName = coder.decodeText("nodeName");
  return m;
}

void OauthModel::setExpiresTime(std::int64_t now_s) {
  refreshExpiresTmp = saturatingAdd(now_s, refreshExpiresIn.value_or(0));
  accessExpiresTmp = saturatingAdd(now_s, threeQuarters(accessExpiresIn.value_or(0)));
}

void OauthModel::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeIfPresent("accessExpiresIn", accessExpiresIn);
  coder.encodeIfPresent("accessToken", accessToken);
  coder.encodeIfPresent("refreshExpiresIn", refreshExpiresIn);
  coder.encodeIfPresent("refreshToken", refreshToken);
  coder.encodeIfPresent("scope", scope);
  coder.encodeIfPresent("tokenType", tokenType);
  coder.encodeIfPresent("signToken", signToken);
  coder.encodeIfPresent("alias", alias);
  if (ident) coder.encodeObject("ident", *ident);
  coder.encodeIfPresent("uid", uid);
  coder.encodeIfPresent("refreshExpiresTmp", refreshExpiresTmp);
  coder.encodeIfPresent("accessExpiresTmp", accessExpiresTmp);
}

OauthModel OauthModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  OauthModel m;
  m.accessExpiresIn = coder.decodeInteger("accessExpiresIn");
  m.accessToken = coder.decodeText("accessToken");
  m.refreshExpiresIn = coder.decodeInteger("refreshExpiresIn");
  m.refreshToken = coder.decodeText("refreshToken");
  m.scope = coder.decodeText("scope");
  m.tokenType = coder.decodeText("tokenType");
  m.signToken = coder.decodeText("signToken");
  m.alias = coder.decodeText("alias");
  m.ident = coder.decodeObject<IdentModel>("ident");
  m.uid = coder.decodeText("uid");
  m.refreshExpiresTmp = coder.decodeInteger("refreshExpiresTmp");
  m.accessExpiresTmp = coder.decodeInteger("accessExpiresTmp");
  return m;
}

}  // namespace norvale::cloud
