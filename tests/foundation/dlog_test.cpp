/*
 * Checks the debug logger. DLogEntry builds the text of one entry from a message, a source file, a
 * method and a line. DLog and the DLOG macros write such entries to stdout, which StdoutCapture
 * collects here. Levelled entries put the level before the message and are dropped below a
 * process-wide threshold, which the last test saves and restores.
 */
#include "foundation/dlog.h"

#include <cstdio>
#include <iomanip>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/stdout_capture.h"

namespace norvale {
namespace {

// The prefix is the last path component with every occurrence of the extension's letters removed.
// The dot stays, so the method follows it directly: "AFNetClient.swift" gives "AFNetClient." and
// then "send(_:_:)". An empty file or a trailing "/" leaves an empty component, so the entry
// starts with the method.
TEST(DLogEntry, Format) {
  struct Case {
    std::string message, file, method;
    long line;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"hello", "/src/module/Net/AFNetClient.swift", "send(_:_:)", 66,
       "AFNetClient.send(_:_:)[66]:\nhello\n"},
      // every occurrence of the extension's letters goes, case-sensitively
      {"m", "/x/swiftSwiftswift.swift", "f()", 1, "Swift.f()[1]:\nm\n"},
      {"m", "cpp_helpers.cpp", "run", 7, "_helpers.run[7]:\nm\n"},
      {"m", "src/foundation/x_timer.h", "tick", 12, "x_timer.tick[12]:\nm\n"},
      // no "/" at all: the whole name is the last component
      {"m", "Login.swift", "isLogin()", 3, "Login.isLogin()[3]:\nm\n"},
      // no extension: nothing is removed
      {"m", "/a/Makefile", "all", 2, "Makefileall[2]:\nm\n"},
      {"", "A.swift", "f", 5, "A.f[5]:\n\n"},
      {"line1\n  line2\n", "A.swift", "f", 5, "A.f[5]:\nline1\n  line2\n\n"},
      {"m", "", "f", -4, "f[-4]:\nm\n"},
      {"m", "dir/", "f", 0, "f[0]:\nm\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(DLogEntry(c.message, c.file, c.method, c.line), c.expected) << c.file;
}

struct Point {
  int x, y;
};
// Lets DLog take a user type; the test expects the value written through this operator, as "(1,
// 2)".
std::ostream& operator<<(std::ostream& o, const Point& p) { return o << "(" << p.x << ", " << p.y << ")"; }

TEST(DLog, WritesWholeEntriesToStdout) {
  test::StdoutCapture capture;
  std::printf("before ");  // buffered stdio output keeps its place
  DLog(std::string("text"), "/p/Client.swift", "send(_:_:)", 66);
  DLog(42, "/p/Client.swift", "count", 67);
  DLog(Point{1, 2}, "Client.swift", "point", 68);
  // line is the line of the DLOG call below, since the macro supplies its caller's line. The
  // method part is TestBody, the function gtest generates for the test.
  const int line = __LINE__ + 1;
  DLOG("from the macro");
  std::string out = capture.finish();
  EXPECT_EQ(out,
            "before Client.send(_:_:)[66]:\ntext\nClient.count[67]:\n42\nClient.point[68]:\n(1, 2)\n"
            "dlog_test.TestBody[" +
                std::to_string(line) + "]:\nfrom the macro\n");
}

TEST(DLog, EntriesFromManyThreadsDoNotInterleave) {
  test::StdoutCapture capture;
  const std::string body(3000, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) DLog(body, "T.swift", "run", 1);
    });
  for (auto& t : threads) t.join();
  std::string out = capture.finish();
  const std::string entry = "T.run[1]:\n" + body + "\n";
  // Four threads of 50 entries give 200 entries. Each 3000-byte body makes interleaved writes show
  // up as a mismatch at some fixed offset.
  ASSERT_EQ(out.size(), entry.size() * 200);
  // Comparing each entry at its fixed offset shows that every entry was written as one unit.
  for (std::size_t at = 0; at < out.size(); at += entry.size())
    ASSERT_EQ(out.compare(at, entry.size(), entry), 0);
}

// Library code's levelled entries: the level leads the message, the pieces
// are streamed in order, and what is below the threshold is not written.
TEST(DLog, LevelledEntriesBelowTheThresholdAreDropped) {
  // The threshold is process-wide, so it is saved here and restored at the end for later tests.
  const DLogLevel before = DLogThreshold();
  test::StdoutCapture capture;
  EXPECT_EQ(DLogThreshold(), DLogLevel::kInfo) << "info until the process says otherwise";
  // line is the DLOG_DEBUG line. The info, first warning and error calls follow at offsets 1, 2
  // and 5, which the expectation uses.
  const int line = __LINE__ + 1;
  DLOG_DEBUG("not written");
  DLOG_INFO("size:", 42, " id ", std::string("CAM1"));
  // std::hex is streamed like any other piece, so 255 comes out as "ff".
  DLOG_WARNING("code 0x", std::hex, 255);
  DLogSetThreshold(DLogLevel::kError);
  DLOG_WARNING("not written either");
  DLOG_ERROR("failed");
  DLogSetThreshold(DLogLevel::kDebug);
  // DLogAt takes the file, method and line explicitly. It is written because the threshold is now
  // debug.
  DLogAt(DLogLevel::kDebug, "Pipe.cpp", "decode", 9, "end decode AVData...");
  DLogSetThreshold(before);
  const std::string here = "dlog_test.TestBody[";
  EXPECT_EQ(capture.finish(), here + std::to_string(line + 1) + "]:\ninfo: size:42 id CAM1\n" + here +
                                  std::to_string(line + 2) + "]:\nwarning: code 0xff\n" + here +
                                  std::to_string(line + 5) +
                                  "]:\nerror: failed\nPipe.decode[9]:\ndebug: end decode AVData...\n");
}

}  // namespace
}  // namespace norvale
