/*
 * Produces localised date, month and weekday texts by looking words up in fixed per-language
 * tables instead of ICU locale data. ICU is used only to handle UTF-16 code units and to step a
 * date forward. A language code is first reduced to one of six Lang values, which picks the table.
 * The date methods then read a date text into year, short month name and day, and assemble them in
 * a per-language order. getNextDayDateString works separately: it parses a date, adds one day and
 * formats the result with one cached formatter per thread.
 */
#include "foundation/calender_util.h"

#include <array>
#include <memory>
#include <optional>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include "foundation/string_helpers.h"
#include "foundation/unicode_text.h"

namespace norvale {
namespace {

enum class Lang { en, de, fr, it, ja, zh };

// Matching is exact except for Chinese: "zh-Hans" becomes zh, but "de-DE" or "DE" match nothing
// and fall back to en.
Lang languageOf(std::string_view code) {
  if (code == "en") return Lang::en;
  if (code == "de") return Lang::de;
  if (code == "fr") return Lang::fr;
  if (code == "it") return Lang::it;
  if (code == "ja") return Lang::ja;
  if (code.starts_with("zh")) return Lang::zh;
  return Lang::en;
}

using Months = std::array<const char*, 12>;
using Days = std::array<const char*, 7>;

// The table of `lang`; English for a language without its own.
template <class Table>
const Table& ofLang(Lang lang, const Table& en, const Table& de, const Table& fr, const Table& it,
                    const Table& ja, const Table& zh) {
  switch (lang) {
    case Lang::de:
      return de;
    case Lang::fr:
      return fr;
    case Lang::it:
      return it;
    case Lang::ja:
      return ja;
    case Lang::zh:
      return zh;
    default:
      return en;
  }
}

const Months& fullMonths(Lang lang) {
  static const Months en = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
  static const Months de = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                            "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  static const Months fr = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                            "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
  static const Months it = {"Gennaio", "Febbraio", "Marzo",     "Aprile",   "Maggio",   "Giugno",
                            "Luglio",  "Agosto",   "Settembre", "Ottombre", "Novembre", "Dicembre"};
  static const Months cjk = {"1月", "2月", "3月", "4月",  "5月",  "6月",
                             "7月", "8月", "9月", "10月", "11月", "12月"};
  return ofLang(lang, en, de, fr, it, cjk, cjk);
}

const Months& shortMonths(Lang lang) {
  static const Months en = {"Jan.", "Feb.", "Mar.", "Apr.", "May.", "Jun.",
                            "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
  // Some short names end in a space and others in a period, and that ending is all that separates
  // month from year in the assembled dates: German "Mai " + "2024" gives "Mai 2024", but "Jan." +
  // "2024" gives "Jan.2024".
  static const Months de = {"Jan.",  "Feb.", "März ", "Apr.", "Mai ", "Juni ",
                            "Juli ", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};
  static const Months fr = {"jan.",     "fév.",  "mars ", "avril ", "mai ", "juin ",
                            "juillet ", "âout ", "sept.", "oct.",   "nov.", "déc."};
  static const Months it = {"Gen", "Feb", "Mar", "Apr", "Mag", "Giu",
                            "Lug", "Aug", "Set", "Ott", "Nov", "Dic"};
  // The CJK short names are bare numerals because the date methods append 月 themselves, so "3"
  // becomes "3月".
  static const Months cjk = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  return ofLang(lang, en, de, fr, it, cjk, cjk);
}

const Days& shortDays(Lang lang) {
  // Index 0 is Sunday, which matches the 1-based weekday numbers where 1 is Sunday.
  static const Days en = {"Sun", "Mon", "Tues", "Wed", "Thur", "Fri", "Sat"};
  static const Days de = {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."};
  static const Days fr = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
  static const Days it = {"Dom", "Lun", "Mar", "Mer", "Gio", "Ven", "Sat"};
  static const Days ja = {"日", "月", "火", "水", "木", "金", "土"};
  static const Days zh = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  return ofLang(lang, en, de, fr, it, ja, zh);
}

const Days& singleDays(Lang lang) {
  static const Days en = {"S", "M", "T", "W", "T", "F", "S"};
  static const Days de = {"S", "M", "D", "M", "D", "F", "S"};
  static const Days fr = {"D", "L", "M", "M", "J", "V", "S"};
  static const Days it = {"D", "L", "M", "M", "G", "V", "S"};
  static const Days ja = {"日", "月", "火", "水", "木", "金", "土"};
  static const Days zh = {"日", "一", "二", "三", "四", "五", "六"};
  return ofLang(lang, en, de, fr, it, ja, zh);
}

template <size_t N>
std::vector<std::string> toList(const std::array<const char*, N>& table) {
  return std::vector<std::string>(table.begin(), table.end());
}

template <size_t N>
std::string entry(const std::array<const char*, N>& table, int64_t n) {
  // Converts a 1-based number to an index. Zero, negatives and anything above N give the empty
  // text, for example month 13 or weekday 8.
  if (n < 1 || n > static_cast<int64_t>(N)) return {};
  return table[static_cast<size_t>(n - 1)];
}

struct DateParts {
  std::string year, month_name, day;
};

// Year, short month name and day of a date text; none when it cannot be read
// (fewer than three pieces, fewer than eight characters, a month outside 1..12).
std::optional<DateParts> readDate(std::string_view date, Lang lang) {
  std::string year, month, day;
  // If the text contains a dash anywhere, it is split and the first three pieces are used as
  // written, with any extra pieces ignored. Without a dash, the first eight UTF-16 units are cut
  // at fixed positions, so "20240305" gives "2024", "03" and "05".
  if (date.find('-') != std::string_view::npos) {
    const auto pieces = splitAll(date, '-');
    if (pieces.size() < 3) return std::nullopt;
    year = pieces[0];
    month = pieces[1];
    day = pieces[2];
  } else {
    const icu::UnicodeString units = detail::toUtf16Lenient(date);
    // Length is counted in UTF-16 units of the leniently converted text, the same units that
    // tempSubString slices by.
    if (units.length() < 8) return std::nullopt;
    year = detail::toUtf8(units.tempSubString(0, 4));
    month = detail::toUtf8(units.tempSubString(4, 2));
    day = detail::toUtf8(units.tempSubString(6, 2));
  }
  const auto number = toInt(month);
  // Only the month is checked: "2024-13-01" gives none, while the year and day texts are kept
  // exactly as read.
  if (!number || *number < 1 || *number > 12) return std::nullopt;
  return DateParts{year, shortMonths(lang)[static_cast<size_t>(*number - 1)], day};
}

}  // namespace

std::string CalenderUtil::dateDescAll(std::string_view date, std::string_view language) {
  const Lang lang = languageOf(language);
  const auto d = readDate(date, lang);
  if (!d) return {};
  switch (lang) {
    case Lang::de:
      // German example: "2024-03-05" gives "05.März 2024", because the short name carries its own
      // trailing space.
      return d->day + "." + d->month_name + d->year;
    case Lang::fr:
      return d->day + " " + d->month_name + d->year;
    case Lang::it:
      return d->day + " " + d->month_name + " " + d->year;
    case Lang::ja:
    case Lang::zh:
      // In ja or zh, "2024-03-05" gives "2024年3月05日": the month is the bare numeral and the day
      // keeps its leading zero.
      return d->year + "年" + d->month_name + "月" + d->day + "日";
    default:
      // English and every unmatched language use month, day, dot, year, for example "Mar.05.2024".
      return d->month_name + d->day + "." + d->year;
  }
}

std::string CalenderUtil::dateDescMonAndDay(std::string_view date, std::string_view language) {
  const Lang lang = languageOf(language);
  const auto d = readDate(date, lang);
  if (!d) return {};
  switch (lang) {
    case Lang::de:
      return d->day + "." + d->month_name;
    case Lang::fr:
      return d->day + " " + d->month_name;
    case Lang::ja:
    case Lang::zh:
      return d->month_name + "月" + d->day + "日";
    default:
      // Italian and English both land here, giving for example "Mar.05" in English and "Mar05" in
      // Italian.
      return d->month_name + d->day;
  }
}

std::string CalenderUtil::dateMonAndYear(std::string_view date, std::string_view language) {
  const Lang lang = languageOf(language);
  const auto d = readDate(date, lang);
  if (!d) return {};
  if (lang == Lang::ja || lang == Lang::zh) return d->year + "年" + d->month_name + "月";
  return d->month_name + d->year;
}

std::string CalenderUtil::monthWithNumber(int64_t n, std::string_view language) {
  // Uses the full month names, unlike the date methods, so month 3 in de gives "März".
  return entry(fullMonths(languageOf(language)), n);
}

std::vector<std::string> CalenderUtil::currentMonList(std::string_view language) {
  return toList(shortMonths(languageOf(language)));
}

std::string CalenderUtil::monthShortWithNumber(int64_t) { return {}; }

std::string CalenderUtil::daysWithNumber(int64_t n, std::string_view language) {
  return entry(shortDays(languageOf(language)), n);
}

std::string CalenderUtil::daysShortWithNumber(int64_t n, std::string_view language) {
  return entry(singleDays(languageOf(language)), n);
}

std::vector<std::string> CalenderUtil::daysListShort(std::string_view language) {
  return toList(singleDays(languageOf(language)));
}

std::vector<std::string> CalenderUtil::MonStringWithLanguage(std::string_view code) {
  return toList(fullMonths(languageOf(code)));
}
std::vector<std::string> CalenderUtil::MonshortWithLanguage(std::string_view code) {
  return toList(shortMonths(languageOf(code)));
}
std::vector<std::string> CalenderUtil::shortDayDesc(std::string_view code) {
  return toList(shortDays(languageOf(code)));
}
std::vector<std::string> CalenderUtil::singleDayDesc(std::string_view code) {
  return toList(singleDays(languageOf(code)));
}

// ICU formatters must not be used from several threads at once, so each thread builds and keeps
// its own. If the build fails, the formatter stays null and every later call on that thread
// returns the empty text.
std::string CalenderUtil::getNextDayDateString(std::string_view date) {
  // A calendar day needs no zone: work in UTC so that a day whose midnight a
  // daylight-saving change skips still reads and moves by one.
  thread_local std::unique_ptr<icu::SimpleDateFormat> formatter = [] {
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyyMMdd"), icu::Locale::getRoot(),
                                                     status);
    if (U_FAILURE(status)) return std::unique_ptr<icu::SimpleDateFormat>();
    // adoptCalendar takes ownership of the new calendar. Strict parsing rejects impossible dates
    // such as "20240230" instead of rolling them into March.
    f->adoptCalendar(new icu::GregorianCalendar(*icu::TimeZone::getGMT(), status));
    f->setLenient(false);
    return U_FAILURE(status) ? std::unique_ptr<icu::SimpleDateFormat>() : std::move(f);
  }();
  const auto units = detail::toUtf16(date);
  if (!formatter || !units || units->isEmpty()) return {};
  icu::ParsePosition position(0);
  const UDate parsed = formatter->parse(*units, position);
  // The whole text must be consumed: "20240305x" stops before the x and is refused.
  if (position.getErrorIndex() >= 0 || position.getIndex() != units->length()) return {};
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(*icu::TimeZone::getGMT(), status);
  calendar.setTime(parsed, status);
  // Adding a day carries across month and year ends: "20241231" gives "20250101", and "20240228"
  // gives "20240229".
  calendar.add(UCAL_DATE, 1, status);
  const UDate next = calendar.getTime(status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString out;
  formatter->format(next, out);
  return detail::toUtf8(out);
}

}  // namespace norvale
