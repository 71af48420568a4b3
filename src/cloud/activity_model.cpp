/*
 * Gives the three banner records their keyed-archive form. The two small records use the generic
 * field helpers; ActivityModel writes each field by hand, skipping absent values and archiving
 * nested records as objects, and on reading wraps each nested record in a new shared value.
 */
#include "cloud/activity_model.h"

#include <cmath>
#include <limits>

#include "cloud/record_archive.h"

namespace norvale::cloud {

void AdvUrlsModel::encodeWithCoder(platform::KeyedArchiver& coder) const { encodeFields(*this, coder); }

AdvUrlsModel AdvUrlsModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  return decodeFields<AdvUrlsModel>(coder);
}

void TitleStyleModel::encodeWithCoder(platform::KeyedArchiver& coder) const { encodeFields(*this, coder); }

TitleStyleModel TitleStyleModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  return decodeFields<TitleStyleModel>(coder);
}

void ActivityModel::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeIfPresent("title", title);
  // An absent nested record writes no key, so reading it back leaves the pointer empty.
  if (iosAdvUrls) coder.encodeObject("iosAdvUrls", *iosAdvUrls);
  if (titleStyle) coder.encodeObject("titleStyle", *titleStyle);
  coder.encodeIfPresent("clickUrl", clickUrl);
  coder.encodeIfPresent("clickUrlTitle", clickUrlTitle);
  coder.encodeIfPresent("startDate", startDate);
  coder.encodeIfPresent("endDate", endDate);
  coder.encodeIfPresent("publishTime", publishTime);
  coder.encodeIfPresent("durationSec", durationSec);
  coder.encodeIfPresent("startTimestamp", startTimestamp);
  coder.encodeIfPresent("endTimestamp", endTimestamp);
}

ActivityModel ActivityModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  ActivityModel m;
  m.title = coder.decodeText("title");
  if (auto urls = coder.decodeObject<AdvUrlsModel>("iosAdvUrls"))
    m.iosAdvUrls = std::make_shared<const AdvUrlsModel>(std::move(*urls));
  if (auto style = coder.decodeObject<TitleStyleModel>("titleStyle"))
    m.titleStyle = std::make_shared<const TitleStyleModel>(std::move(*style));
  m.clickUrl = coder.decodeText("clickUrl");
  m.clickUrlTitle = coder.decodeText("clickUrlTitle");
  m.startDate = coder.decodeText("startDate");
  m.endDate = coder.decodeText("endDate");
  m.publishTime = coder.decodeText("publishTime");
  // A duration stored as an integer is taken first; one stored as a real is kept only when whole,
  // finite and within int64, so 30.0 gives 30 while 30.5 or 1e19 leaves it absent. The upper
  // bound, 2^63, is exclusive because it does not fit.
  if (auto n = coder.decodeInteger("durationSec")) {
    m.durationSec = *n;
  } else if (auto r = coder.decodeReal("durationSec")) {
    // A whole real within range is a number convertible to a signed integer.
    if (std::isfinite(*r) && std::trunc(*r) == *r && *r >= -9223372036854775808.0 &&
        *r < 9223372036854775808.0)
      m.durationSec = static_cast<std::int64_t>(*r);
  }
  m.startTimestamp = coder.decodeText("startTimestamp");
  m.endTimestamp = coder.decodeText("endTimestamp");
  return m;
}

}  // namespace norvale::cloud
