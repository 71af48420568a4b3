/*
 * Redirects descriptor 1 into a temporary file until finish(), which restores the saved descriptor
 * and reads the file back into text_ once.
 */
#include "support/stdout_capture.h"

#include <unistd.h>

namespace norvale::test {

StdoutCapture::StdoutCapture() {
  std::fflush(stdout);
  file_ = std::tmpfile();
  saved_ = dup(STDOUT_FILENO);
  if (file_ && saved_ >= 0) dup2(fileno(file_), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
  finish();
  if (file_) std::fclose(file_);
}

std::string StdoutCapture::finish() {
  if (saved_ < 0) return text_;
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
  // Marks the capture as done, so the destructor's later call returns text_ untouched.
  saved_ = -1;
  if (!file_) return text_;
  std::rewind(file_);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text_.append(buffer, n);
  return text_;
}

}  // namespace norvale::test
