/*
 * Tests for the folder lookups, each run under a TempHome whose path the functions are expected to
 * report as the home directory. The config, data and cache folders are expected to gain a
 * "norvale" subfolder. The video and picture folders are not. Variables that are unset or hold
 * relative paths fall back to fixed places under home. Media folders can also come from the home's
 * user-dirs file, but an environment variable beats that file. The temporary folder follows TMPDIR
 * and falls back to /tmp.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace norvale::platform {
namespace {

TEST(Folders, FollowTheXdgEnvironment) {
  test::TempHome home;
  const auto& h = home.path();
  EXPECT_EQ(folders::homeDirectory(), h);
  EXPECT_EQ(folders::configDirectory(), h / ".config" / "norvale");
  EXPECT_EQ(folders::dataDirectory(), h / ".local/share" / "norvale");
  EXPECT_EQ(folders::cachesDirectory(), h / ".cache" / "norvale");
  EXPECT_EQ(folders::videosDirectory(), h / "Videos");
  EXPECT_EQ(folders::picturesDirectory(), h / "Pictures");
}

// Each media and data variable is cleared or made relative, so every lookup must take its
// home-based fallback.
TEST(Folders, FallBackToHomeWhenUnsetOrRelative) {
  test::TempHome home;
  const auto& h = home.path();
  unsetenv("XDG_DATA_HOME");
  setenv("XDG_CACHE_HOME", "relative/cache", 1);  // relative values are ignored
  unsetenv("XDG_VIDEOS_DIR");
  unsetenv("XDG_PICTURES_DIR");
  EXPECT_EQ(folders::dataDirectory(), h / ".local/share" / "norvale");
  EXPECT_EQ(folders::cachesDirectory(), h / ".cache" / "norvale");
  EXPECT_EQ(folders::videosDirectory(), h / "Videos");
  EXPECT_EQ(folders::picturesDirectory(), h / "Pictures");
}

TEST(Folders, MediaFoldersFromTheUserDirsFile) {
  test::TempHome home;
  const auto& h = home.path();
  // The variables are cleared first; otherwise they would win over the file written below.
  unsetenv("XDG_VIDEOS_DIR");
  unsetenv("XDG_PICTURES_DIR");
  std::filesystem::create_directories(h / ".config");
  std::ofstream(h / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                     "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                     "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n"
                                                     "XDG_PICTURES_DIR=\"/srv/pics\"\n"
                                                     "XDG_VIDEOS_DIRX=\"$HOME/wrong\"\n";
  EXPECT_EQ(folders::videosDirectory(), h / "Filme");
  EXPECT_EQ(folders::picturesDirectory(), std::filesystem::path("/srv/pics"));
  // Setting the variable after the file exists shows that the environment wins over the file.
  setenv("XDG_VIDEOS_DIR", "/env/wins", 1);
  EXPECT_EQ(folders::videosDirectory(), std::filesystem::path("/env/wins"));
}

TEST(Folders, TemporaryFolder) {
  const char* saved = std::getenv("TMPDIR");
  // The value is copied at once because a later setenv may reuse the storage that getenv returned.
  std::string keep = saved ? saved : "";
  setenv("TMPDIR", "/var/tmp/x", 1);
  EXPECT_EQ(folders::temporaryDirectory(), std::filesystem::path("/var/tmp/x"));
  unsetenv("TMPDIR");
  EXPECT_EQ(folders::temporaryDirectory(), std::filesystem::path("/tmp"));
  if (saved) setenv("TMPDIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace norvale::platform
