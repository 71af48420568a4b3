#pragma once
// Captures what reaches file descriptor 1 (the log's destination) from
// construction until finish(); the descriptor is restored then, or at
// destruction. Output of every thread is captured meanwhile.
#include <cstdio>
#include <string>

namespace norvale::test {

class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Everything written since construction; later calls return the same text.
  std::string finish();

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
  std::string text_;
};

}  // namespace norvale::test
