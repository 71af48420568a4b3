/*
 * Creates and removes per-test directories, and points HOME and five XDG variables into one of
 * them. Each variable's prior value is saved, including whether it was set at all, so the
 * destructor can restore or unset it.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace norvale::test {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; mkdtemp replaces the six X's in place, hence tmpl.data().
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/norvale-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

TempHome::TempHome() {
  const char* names[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                         "XDG_CACHE_HOME", "XDG_VIDEOS_DIR",  "XDG_PICTURES_DIR"};
  for (int i = 0; i < 6; ++i) {
    const char* v = std::getenv(names[i]);
    // had separates an unset variable from one set to the empty string.
    saved_[i] = {names[i], v != nullptr, v ? v : ""};
  }
  const auto& p = dir_.path();
  setenv("HOME", p.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (p / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (p / ".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (p / ".cache").c_str(), 1);
  setenv("XDG_VIDEOS_DIR", (p / "Videos").c_str(), 1);
  setenv("XDG_PICTURES_DIR", (p / "Pictures").c_str(), 1);
}

TempHome::~TempHome() {
  for (const auto& s : saved_) {
    if (s.had)
      setenv(s.name.c_str(), s.value.c_str(), 1);
    else
      unsetenv(s.name.c_str());
  }
}

}  // namespace norvale::test
