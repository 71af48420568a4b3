/*
 * Builds ICU date formatters and keeps them in a per-thread map. The key is the calendar kind, the
 * default locale name, the default zone id and the pattern. A change of default locale or zone
 * therefore yields new formatters rather than stale ones.
 */
#include "foundation/date_format_cache.h"

#include <map>
#include <memory>
#include <string>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "foundation/unicode_text.h"

namespace norvale::detail {
namespace {

constexpr size_t kMaxCached = 64;

icu::SimpleDateFormat* cached(std::string_view pattern, bool gregorian) {
  thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> cache;

  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  if (!zone) return nullptr;
  const icu::Locale& locale = icu::Locale::getDefault();
  icu::UnicodeString zone_id;
  zone->getID(zone_id);
  // Pattern last so that no pattern text can collide with the prefix.
  std::string key = std::string(gregorian ? "g|" : "l|") + locale.getName() + "|" + toUtf8(zone_id) + "|";
  key.append(pattern);

  if (auto it = cache.find(key); it != cache.end()) return it->second.get();

  auto units = toUtf16(pattern);
  if (!units) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = std::make_unique<icu::SimpleDateFormat>(*units, locale, status);
  // A failure returns null without caching anything, so the next call with the same key tries
  // again.
  if (U_FAILURE(status)) return nullptr;
  if (gregorian) {
    status = U_ZERO_ERROR;
    // The formatter takes ownership of the adopted calendar.
    formatter->adoptCalendar(new icu::GregorianCalendar(*zone, locale, status));
    if (U_FAILURE(status)) return nullptr;
  }
  formatter->setTimeZone(*zone);
  formatter->setLenient(false);
  // Reaching 64 entries empties the whole map, which destroys every formatter handed out earlier
  // on this thread.
  if (cache.size() >= kMaxCached) cache.clear();
  auto* raw = formatter.get();
  cache.emplace(std::move(key), std::move(formatter));
  return raw;
}

}  // namespace

icu::SimpleDateFormat* dateFormatter(std::string_view pattern) { return cached(pattern, false); }

icu::SimpleDateFormat* gregorianDateFormatter(std::string_view pattern) { return cached(pattern, true); }

}  // namespace norvale::detail
