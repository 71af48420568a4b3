// deps: norvale::foundation ICU::i18n ICU::uc
// Writing a date with a pattern through the per-thread formatter cache,
// against building a fresh ICU formatter for every call.
#include <benchmark/benchmark.h>

#include <memory>

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "foundation/date_helpers.h"
#include "support/ratio_main.h"

namespace {

constexpr const char* kPattern = "yyyy-MM-dd HH:mm:ss";

void BM_FreshFormatterPerCall(benchmark::State& state) {
  double seconds = 1700000000;
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(icu::UnicodeString(kPattern), icu::Locale::getDefault(), status);
    icu::UnicodeString out;
    formatter.format(seconds * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    benchmark::DoNotOptimize(text);
    seconds += 1;
  }
}

void BM_FormatDateCached(benchmark::State& state) {
  double seconds = 1700000000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(norvale::formatDate(norvale::Date{seconds}, kPattern));
    seconds += 1;
  }
}

}  // namespace

BENCHMARK(BM_FreshFormatterPerCall);
BENCHMARK(BM_FormatDateCached);
NORVALE_BENCH_RATIOS({{"BM_FormatDateCached", "BM_FreshFormatterPerCall"}});
