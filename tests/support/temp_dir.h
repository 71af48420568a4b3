#pragma once
// Test helpers shared by every test folder.
#include <filesystem>
#include <string>

namespace norvale::test {

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);

// A fresh directory under $TMPDIR, removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points HOME and the XDG folders at a temporary directory for the lifetime of
// the object, restoring the previous values afterwards. Tests that touch user
// files (defaults, folders, archives) hold one.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  Saved saved_[6];
};

}  // namespace norvale::test
