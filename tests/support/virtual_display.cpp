#include "support/virtual_display.h"

#include <cstdio>
#include <cstdlib>

namespace norvale::test {

bool VirtualDisplay::Start(const std::string& screen, std::string* error) {
  // -displayfd 1: the server writes the display number it took to its
  // standard output once it accepts clients. -terminate: it ends with its
  // last client, so a test that crashes leaves no server behind.
  if (!server_.Start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen + "x24", "-nolisten", "tcp",
                      "-terminate"},
                     {})) {
    *error = "cannot start /usr/bin/Xvfb (scripts/setup.sh installs xvfb)";
    return false;
  }
  const std::string number = server_.Line(20000);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    *error = "Xvfb did not report its display";
    server_.Kill();
    return false;
  }
  name_ = ":" + number;
  setenv("DISPLAY", name_.c_str(), 1);
  return true;
}

bool VirtualDisplay::StartForOpenGL(const std::string& screen) {
  std::string error;
  if (!Start(screen, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  return true;
}

}  // namespace norvale::test
