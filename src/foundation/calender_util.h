#pragma once
// Short localised date, month and weekday texts from word tables of our own,
// in six languages: en, de, fr, it, ja and every code beginning with "zh";
// any other code uses the English tables. The language is
// CameraUtils::currentLanguage() unless one is given.
//
// Month numbers run 1..12, weekday numbers 1..7 (1 is Sunday). A number out
// of range, or a date text that cannot be read, gives the empty text.
// Static, stateless; any thread; never throws.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/camera_utils.h"

namespace norvale {

class CalenderUtil {
 public:
  CalenderUtil() = delete;

  // Date texts "yyyy-MM-dd" (split at "-", pieces verbatim) or "yyyyMMdd".
  static std::string dateDescAll(std::string_view date,
                                 std::string_view language = CameraUtils::currentLanguage());
  static std::string dateDescMonAndDay(std::string_view date,
                                       std::string_view language = CameraUtils::currentLanguage());
  static std::string dateMonAndYear(std::string_view date,
                                    std::string_view language = CameraUtils::currentLanguage());

  static std::string monthWithNumber(int64_t n, std::string_view language = CameraUtils::currentLanguage());
  static std::vector<std::string> currentMonList(std::string_view language = CameraUtils::currentLanguage());
  // Always the empty text.
  static std::string monthShortWithNumber(int64_t n);
  static std::string daysWithNumber(int64_t n, std::string_view language = CameraUtils::currentLanguage());
  static std::string daysShortWithNumber(int64_t n,
                                         std::string_view language = CameraUtils::currentLanguage());
  static std::vector<std::string> daysListShort(std::string_view language = CameraUtils::currentLanguage());

  static std::vector<std::string> MonStringWithLanguage(std::string_view code);
  static std::vector<std::string> MonshortWithLanguage(std::string_view code);
  static std::vector<std::string> shortDayDesc(std::string_view code);
  static std::vector<std::string> singleDayDesc(std::string_view code);

  // The day after a "yyyyMMdd" date in the Gregorian calendar, same form.
  static std::string getNextDayDateString(std::string_view date);
};

}  // namespace norvale
