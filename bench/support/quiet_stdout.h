#pragma once
// Standard output goes to /dev/null while a QuietStdout lives: the cloud
// client writes a log line per exchange, which is part of the cost but not
// of the report.
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace norvale::bench {

class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace norvale::bench
