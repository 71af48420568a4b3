#pragma once
// Sets TZ (and the default locale to en_US) for the lifetime of the object, so
// that both the C library and ICU see the zone, and restores both afterwards.
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace norvale::test {

class TimeZoneScope {
 public:
  explicit TimeZoneScope(const char* zone, const char* locale = "en_US")
      : saved_locale_(icu::Locale::getDefault()) {
    if (const char* previous = std::getenv("TZ")) saved_tz_ = previous;
    setenv("TZ", zone, 1);
    apply();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
  }
  ~TimeZoneScope() {
    if (saved_tz_)
      setenv("TZ", saved_tz_->c_str(), 1);
    else
      unsetenv("TZ");
    apply();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_locale_, status);
  }
  TimeZoneScope(const TimeZoneScope&) = delete;
  TimeZoneScope& operator=(const TimeZoneScope&) = delete;

 private:
  static void apply() {
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
  }
  std::optional<std::string> saved_tz_;
  icu::Locale saved_locale_;
};

}  // namespace norvale::test
