#pragma once
// Runs a subject and its reference in alternating rounds, so that both see
// the same share of a busy machine, and keeps the ratio of each round. The
// figure is the median round ratio; the smallest and largest show the noise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <time.h>

namespace norvale::bench {

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds on the wall clock.
inline double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of the whole process, every thread counted.
inline double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class Interleaved {
 public:
  // Rounds are timed by `seconds` (the wall clock unless told otherwise).
  explicit Interleaved(double (*seconds)() = wallSeconds) : seconds_(seconds) {}

  // One round: `calls` calls of each, the side going first alternating from
  // round to round. Returns the round's ratio.
  template <class Subject, class Reference>
  double round(int calls, Subject&& subject, Reference&& reference) {
    double ts = 0, tr = 0;
    if (subject_s_.size() % 2) {
      ts = timed(calls, subject);
      tr = timed(calls, reference);
    } else {
      tr = timed(calls, reference);
      ts = timed(calls, subject);
    }
    return add(ts, tr);
  }
  // A round measured by the caller (seconds of one call on each side).
  double add(double subject_s, double reference_s) {
    subject_s_.push_back(subject_s);
    reference_s_.push_back(reference_s);
    ratios_.push_back(reference_s > 0 ? subject_s / reference_s : 0);
    return ratios_.back();
  }

  int rounds() const { return static_cast<int>(ratios_.size()); }
  double subject_s() const { return median(subject_s_); }
  double reference_s() const { return median(reference_s_); }
  double ratio() const { return median(ratios_); }
  // "median of 9 interleaved rounds, 1.100..1.400"
  std::string note() const {
    if (ratios_.empty()) return "no rounds";
    char text[128];
    std::snprintf(text, sizeof text, "median of %d interleaved rounds, %.3f..%.3f", rounds(),
                  *std::min_element(ratios_.begin(), ratios_.end()),
                  *std::max_element(ratios_.begin(), ratios_.end()));
    return text;
  }

 private:
  template <class F>
  double timed(int calls, F& f) const {
    const double t0 = seconds_();
    for (int i = 0; i < calls; ++i) f();
    return (seconds_() - t0) / calls;
  }

  double (*seconds_)();
  std::vector<double> subject_s_, reference_s_, ratios_;
};

}  // namespace norvale::bench
