// deps: norvale::foundation ICU::i18n ICU::uc
// Writing a date with a pattern through the per-thread formatter cache,
// against one ICU formatter built once and reused for every call: the
// ratio is what the cache's lookup and the text conversion add.
#include <memory>

#include <benchmark/benchmark.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "foundation/date_helpers.h"
#include "support/ratio_main.h"

namespace {

constexpr const char* kPattern = "yyyy-MM-dd HH:mm:ss";

void BM_ReusedFormatter(benchmark::State& state) {
  double seconds = 1700000000;
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(icu::UnicodeString(kPattern), icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return state.SkipWithError("no ICU formatter");
  for (auto _ : state) {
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

BENCHMARK(BM_ReusedFormatter);
BENCHMARK(BM_FormatDateCached);
NORVALE_BENCH_RATIOS({{"BM_FormatDateCached", "BM_ReusedFormatter"}});
