#pragma once
// A virtual X server (Xvfb) for programs that draw through OpenGL, which
// the offscreen platform cannot: it picks a free display number itself and
// is stopped on destruction. DISPLAY points at it while it runs.
#include <string>

#include "support/child_process.h"

namespace norvale::test {

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts Xvfb with one 24-bit screen of `screen` ("1600x1200") and sets
  // DISPLAY; false, with the reason in *error, when it does not come up.
  bool Start(const std::string& screen, std::string* error);
  // Start() for a Qt program that draws through OpenGL: the X platform and
  // Mesa's software renderer. The reason for a failure goes to standard error.
  bool StartForOpenGL(const std::string& screen = "1600x1200");
  const std::string& name() const { return name_; }

 private:
  ChildProcess server_;
  std::string name_;
};

}  // namespace norvale::test
