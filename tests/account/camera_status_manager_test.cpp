/*
 * Checks CameraStatusManager's per-user property-list files under data/CameraStatus, which map
 * device ids to resolution texts. The fixture gives the store callables that read user_ and the
 * temp folder on every call, so assigning user_ and loading again switches files. The tests cover
 * the required load-before-update order, a rewrite on every update, values of other kinds that
 * survive rewrites, setting unreadable files aside, refusing unsafe user names, and exchanging
 * files with Python's plistlib.
 */
#include "account/camera_status_manager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace norvale::account {
namespace {

namespace fs = std::filesystem;

class CameraStatusManagerTest : public ::testing::Test {
 protected:
  CameraStatusEnvironment env() {
    // The lambdas read user_ and dir_ when called, not when env() runs, so later assignments to
    // user_ reach the store.
    return {[this] { return user_; }, [this] { return dir_.path() / "data"; }};
  }
  fs::path file(const std::string& user) const {
    return dir_.path() / "data" / "CameraStatus" / (user + ".plist");
  }
  std::optional<PlistDict> onDisk(const std::string& user) const {
    // None unless the file parses to a dictionary at its root.
    auto v = readPropertyList(test::fileText(file(user)));
    if (!v || !v->get<PlistDict>()) return std::nullopt;
    return *v->get<PlistDict>();
  }

  test::TempDir dir_;
  std::optional<std::string> user_ = "ann@example.com";
};

TEST_F(CameraStatusManagerTest, CreationMakesTheFolderAndLoadsNothing) {
  CameraStatusManager store(env());
  EXPECT_TRUE(fs::is_directory(dir_.path() / "data" / "CameraStatus"));
  EXPECT_FALSE(store.curCameraStatusDictionary());
  store.updateResolution("2", "CAM-1");  // before any load: nothing kept, nothing written
  EXPECT_FALSE(store.readResolutionWithDid("CAM-1"));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "data" / "CameraStatus"));
}

TEST_F(CameraStatusManagerTest, FirstLoadWritesAnEmptyDictionaryAndUpdatesRewriteIt) {
  CameraStatusManager store(env());
  store.loadCameraStatus();
  EXPECT_EQ(store.curCameraStatusPlistPath(), file("ann@example.com").string());
  // The first load creates the file holding an empty dictionary.
  EXPECT_EQ(onDisk("ann@example.com"), PlistDict{});
  EXPECT_FALSE(store.readResolutionWithDid("CAM-1"));

  store.updateResolution("2", "CAM-1");
  store.updateResolution("1", "CAM-2");
  // A later update for the same id replaces the earlier one.
  store.updateResolution("3", "CAM-1");
  // A missing resolution or a missing device id changes nothing: the file below holds no CAM-3 and
  // no "4".
  store.updateResolution(std::nullopt, "CAM-3");
  store.updateResolution("4", std::nullopt);
  store.updateResolution("", "CAM-4");
  EXPECT_EQ(store.readResolutionWithDid("CAM-1"), "3");
  EXPECT_FALSE(store.readResolutionWithDid("CAM-4"));  // an empty text reads as nothing
  EXPECT_EQ(onDisk("ann@example.com"), (PlistDict{{"CAM-1", "3"}, {"CAM-2", "1"}, {"CAM-4", ""}}));
}

TEST_F(CameraStatusManagerTest, EachUserKeepsTheirOwnFile) {
  CameraStatusManager store(env());
  store.loadCameraStatus();
  store.updateResolution("2", "CAM-1");
  // Loading under a new user switches files; ann's CAM-1 is not visible here.
  user_ = "00861390000000";
  store.loadCameraStatus();
  EXPECT_FALSE(store.readResolutionWithDid("CAM-1"));
  store.updateResolution("1", "CAM-1");
  user_ = "ann@example.com";
  // Switching back reloads ann's file, so the "2" read next comes from disk.
  store.loadCameraStatus();
  EXPECT_EQ(store.readResolutionWithDid("CAM-1"), "2");
  EXPECT_EQ(onDisk("00861390000000"), (PlistDict{{"CAM-1", "1"}}));
}

TEST_F(CameraStatusManagerTest, ValuesOfOtherKindsReadAsNothingAndSurviveRewrites) {
  fs::create_directories(file("ann@example.com").parent_path());
  // An integer is stored where a resolution text is expected.
  PlistDict stored{{"CAM-1", std::int64_t{2}}, {"CAM-2", "1"}};
  std::ofstream(file("ann@example.com")) << *writeXmlPropertyList(stored);
  CameraStatusManager store(env());
  store.loadCameraStatus();
  EXPECT_FALSE(store.readResolutionWithDid("CAM-1"));
  EXPECT_EQ(store.readResolutionWithDid("CAM-2"), "1");
  store.updateResolution("3", "CAM-3");
  // The integer is written back unchanged when CAM-3 is added.
  EXPECT_EQ(onDisk("ann@example.com"),
            (PlistDict{{"CAM-1", std::int64_t{2}}, {"CAM-2", "1"}, {"CAM-3", "3"}}));
}

TEST_F(CameraStatusManagerTest, UnreadableFileIsSetAsideAndTheStoreStartsEmpty) {
  fs::create_directories(file("ann@example.com").parent_path());
  // One text is not a property list at all; the other is one whose root is an array, not a
  // dictionary.
  for (const char* bad : {"garbage", "<plist><array/></plist>"}) {
    SCOPED_TRACE(bad);
    std::ofstream(file("ann@example.com")) << bad;
    CameraStatusManager store(env());
    store.loadCameraStatus();
    // After a bad file the store still holds a dictionary, so updates work and are saved.
    ASSERT_TRUE(store.curCameraStatusDictionary());
    store.updateResolution("2", "CAM-1");
    EXPECT_EQ(store.readResolutionWithDid("CAM-1"), "2");
    EXPECT_EQ(onDisk("ann@example.com"), (PlistDict{{"CAM-1", "2"}}));
  }
  // Both bad files are kept, neither overwrites the other.
  fs::path aside = file("ann@example.com");
  EXPECT_EQ(test::fileText(aside.string() + ".unreadable"), "garbage");
  EXPECT_EQ(test::fileText(aside.string() + ".unreadable-2"), "<plist><array/></plist>");
}

TEST_F(CameraStatusManagerTest, UnsafeUserNamesTouchNoFile) {
  // Empty, parent, traversal, leading-dot and slash names.
  for (const char* name : {"", "..", "../ann", ".ann", "a/b"}) {
    SCOPED_TRACE(name);
    user_ = name;
    CameraStatusManager store(env());
    store.loadCameraStatus();
    store.updateResolution("2", "CAM-1");
    EXPECT_FALSE(store.curCameraStatusPlistPath());
    EXPECT_FALSE(store.readResolutionWithDid("CAM-1"));
  }
  EXPECT_TRUE(fs::is_empty(dir_.path() / "data" / "CameraStatus"));
  // Also checks that "../ann" did not resolve to a file outside the CameraStatus folder.
  EXPECT_FALSE(fs::exists(dir_.path() / "data" / "ann.plist"));
}

TEST_F(CameraStatusManagerTest, PlistlibReadsTheStoreAndTheStoreReadsPlistlib) {
  CameraStatusManager store(env());
  store.loadCameraStatus();
  // The device id holds a non-ASCII character in UTF-8; the script compares it against its own
  // escape.
  store.updateResolution("2", "CAM-\xC3\xA9");
  // plistlib rewrites our file as binary with one more entry; we read it back.
  const std::string script =
      "import plistlib,sys\np=sys.argv[1]\nd=plistlib.load(open(p,'rb'))\n"
      "assert d=={'CAM-\\u00e9':'2'}, d\nd['CAM-2']='1'\n"
      "plistlib.dump(d,open(p,'wb'),fmt=plistlib.FMT_BINARY)\n";
  const fs::path py = dir_.path() / "edit.py";
  std::ofstream(py) << script;
  // Needs python3 at /usr/bin. A failed assertion in the script gives a non-zero exit and fails
  // the test.
  ASSERT_EQ(
      std::system(
          ("/usr/bin/python3 '" + py.string() + "' '" + file("ann@example.com").string() + "'").c_str()),
      0);
  // The file is now a binary property list with two entries, and the store reads it.
  store.loadCameraStatus();
  EXPECT_EQ(store.readResolutionWithDid("CAM-\xC3\xA9"), "2");
  EXPECT_EQ(store.readResolutionWithDid("CAM-2"), "1");
}

}  // namespace
}  // namespace norvale::account
