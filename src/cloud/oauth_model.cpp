/*
 * Archives the three token records through their field tables and computes the token expiry marks
 * with arithmetic that cannot overflow.
 */
#include "cloud/oauth_model.h"

#include <limits>

#include "cloud/record_archive.h"

namespace norvale::cloud {
namespace {

// On overflow the sign of b picks the limit; for example, max−10 plus 20 gives max.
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
  // For 10, q = 2 and r = 2, giving 6 + 1 = 7. For −10, q = −2 and r = −2, giving −6 + (−6/4 = −1)
  // = −7.
  return 3 * q + (3 * r) / 4;
}

}  // namespace

void AllyModel::encodeWithCoder(platform::KeyedArchiver& coder) const { encodeFields(*this, coder); }

AllyModel AllyModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  return decodeFields<AllyModel>(coder);
}

void IdentModel::encodeWithCoder(platform::KeyedArchiver& coder) const { encodeFields(*this, coder); }

IdentModel IdentModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  return decodeFields<IdentModel>(coder);
}

void OauthModel::setExpiresTime(std::int64_t now_s) {
  // A missing lifetime counts as 0, so that mark equals now.
  refreshExpiresTmp = saturatingAdd(now_s, refreshExpiresIn.value_or(0));
  // For now = 1000 and an access lifetime of 3600, the mark is 1000 + 2700 = 3700.
  accessExpiresTmp = saturatingAdd(now_s, threeQuarters(accessExpiresIn.value_or(0)));
}

void OauthModel::encodeWithCoder(platform::KeyedArchiver& coder) const { encodeFields(*this, coder); }

OauthModel OauthModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  return decodeFields<OauthModel>(coder);
}

}  // namespace norvale::cloud
