#pragma once
// A main() for benchmark programs that report each measured figure as a ratio
// against a reference benchmark run in the same process.
//
// Usage, in a bench/<name>.cpp:
//   BENCHMARK(BM_Reference_Parse);
//   BENCHMARK(BM_Mapping);
//   NORVALE_BENCH_RATIOS({{"BM_Mapping", "BM_Reference_Parse"}});
// prints, after the usual table, one line per pair:
//   ratio BM_Mapping / BM_Reference_Parse = 1.42 (cpu 1.40)
// Names match a benchmark's full name up to its first '/', so arguments may follow.
// A pair may divide the ratio by a size factor ("per" units), so that a run
// over 2000 cameras against one over 500 prints the per-camera ratio.
// Figures a benchmark works out itself (from interleaved runs, or two
// quantities of one run) are handed to reportRatio() and printed with them.
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace norvale::bench {

struct RatioPair {
  std::string subject;
  std::string reference;
  double per = 1;  // the subject's size over the reference's
};

inline std::vector<std::string>& reportedRatios() {
  static std::vector<std::string> lines;
  return lines;
}

// One "ratio <what> = <value> (<note>)" line, printed after the table.
inline void reportRatio(const std::string& what, double value, const std::string& note = {}) {
  char line[512];
  std::snprintf(line, sizeof line, "ratio %s = %.3f%s%s%s", what.c_str(), value, note.empty() ? "" : " (",
                note.c_str(), note.empty() ? "" : ")");
  // A benchmark body runs more than once (its trial runs first): the last run counts.
  for (auto& l : reportedRatios())
    if (l.rfind("ratio " + what + " =", 0) == 0) return void(l = line);
  reportedRatios().push_back(line);
}

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: in a log their codes would lead the lines
  // after each table row, the ratio lines among them.
  CollectingReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const std::string name = r.benchmark_name();
      real_[name] = r.GetAdjustedRealTime();
      cpu_[name] = r.GetAdjustedCPUTime();
    }
  }
  // Every run whose name is `prefix` or starts with `prefix/`.
  std::vector<std::string> names(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : real_)
      if (n == prefix || n.rfind(prefix + "/", 0) == 0) out.push_back(n);
    return out;
  }
  double real(const std::string& n) const { return real_.at(n); }
  double cpu(const std::string& n) const { return cpu_.at(n); }

 private:
  std::map<std::string, double> real_, cpu_;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<RatioPair>& pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& p : pairs) {
    auto subjects = reporter.names(p.subject);
    auto refs = reporter.names(p.reference);
    for (const auto& s : subjects) {
      // Pair a subject with the reference of the same arguments when there is one.
      std::string ref;
      const auto slash = s.find('/');
      const std::string args = slash == std::string::npos ? "" : s.substr(slash);
      for (const auto& r : refs)
        if (r == p.reference + args) ref = r;
      if (ref.empty() && refs.size() == 1) ref = refs.front();
      if (ref.empty()) continue;
      if (p.per == 1)
        std::printf("ratio %s / %s = %.3f (cpu %.3f)\n", s.c_str(), ref.c_str(),
                    reporter.real(s) / reporter.real(ref), reporter.cpu(s) / reporter.cpu(ref));
      else
        std::printf("ratio %s / %s per unit = %.3f (cpu %.3f, %g units to 1)\n", s.c_str(), ref.c_str(),
                    reporter.real(s) / reporter.real(ref) / p.per,
                    reporter.cpu(s) / reporter.cpu(ref) / p.per, p.per);
    }
  }
  for (const auto& line : reportedRatios()) std::printf("%s\n", line.c_str());
  benchmark::Shutdown();
  return 0;
}

}  // namespace norvale::bench

#define NORVALE_BENCH_RATIOS(...) \
  int main(int argc, char** argv) { return ::norvale::bench::RunWithRatios(argc, argv, __VA_ARGS__); }
