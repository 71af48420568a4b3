/*
 * Tests a per-user folder manager that lays out a personal data folder with a cover folder and its
 * temp child, a pictures folder, and a videos folder with a hidden temp child, all under a fixture
 * temp directory. The fixture hands the manager an environment of lambdas that read the fixture's
 * own user_ and now_ members when called, so a test can change the user or the time after
 * construction and the manager sees the change on its next call. Delayed work goes through a
 * MainQueue driven by a ManualClock, so tests decide how far time moves by calling runFor. Most
 * tests call loadUserData before asking for paths, and each path getter gives an empty result when
 * the user name is refused.
 */
#include "account/user_profile_manager.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/main_queue.h"
#include "support/temp_dir.h"

namespace norvale::account {
namespace {

namespace fs = std::filesystem;

// 2024-03-05 14:07:09 UTC.
constexpr double kMarch5 = 1709647629;

class UserProfileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pins the process time zone to UTC so that formatting now_ gives the stamps the tests expect;
    // tzset is what makes the C library reread TZ after setenv changes it.
    setenv("TZ", "UTC", 1);
    tzset();
  }

  // Each lambda captures this and reads the member when it is called, not when env() runs, which
  // is what lets a test reassign user_ or now_ between calls on one manager.
  UserProfileEnvironment env() {
    UserProfileEnvironment e;
    e.userName = [this] { return user_; };
    // Documents maps straight to data, while pictures and videos get an extra subfolder added by
    // the manager, which the helpers below spell out.
    e.documents = [this] { return root_.path() / "data"; };
    e.pictures = [this] { return root_.path() / "Pictures"; };
    e.videos = [this] { return root_.path() / "Videos"; };
    e.now = [this] { return Date{now_}; };
    e.queue = &queue_;
    return e;
  }
  fs::path data(const std::string& rest) const { return root_.path() / "data" / rest; }
  fs::path videos(const std::string& rest) const { return root_.path() / "Videos" / "Norvale" / rest; }
  fs::path pictures(const std::string& rest) const { return root_.path() / "Pictures" / "Norvale" / rest; }
  // Writes one byte so the file exists with content; tests use it to occupy a name before the
  // manager picks one.
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

  test::TempDir root_;
  // An empty optional stands for no signed-in user, which the manager must refuse like a bad name.
  std::optional<std::string> user_ = "ann@example.com";
  double now_ = kMarch5;
  // Declared before queue_ because members are initialised in declaration order and queue_ is
  // built from this pointer.
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::MainQueue queue_{clock_};
};

// One loadUserData call on a fresh root creates every folder, nested temp folders included, so
// every getter's path already exists.
TEST_F(UserProfileManagerTest, FirstUseLaysOutEveryFolder) {
  UserProfileManager m(env());
  m.loadUserData();
  EXPECT_EQ(m.personalPath(), data("ann@example.com").string());
  EXPECT_TRUE(fs::is_directory(data("ann@example.com/cover/temp")));
  EXPECT_TRUE(fs::is_directory(pictures("ann@example.com")));
  EXPECT_TRUE(fs::is_directory(videos("ann@example.com/.temp")));
  EXPECT_EQ(m.cameraPreviewPath(), data("ann@example.com/cover").string());
  EXPECT_EQ(m.cameraPreviewPathTemp(), data("ann@example.com/cover/temp").string());
  EXPECT_EQ(m.cameraSnapPath(), pictures("ann@example.com").string());
  EXPECT_EQ(m.cameraVideoRecordPath(), videos("ann@example.com").string());
  EXPECT_EQ(m.cameraVideoRecordTempPath(), videos("ann@example.com/.temp").string());
}

// Checks repair at two levels: loadUserData on a second instance recreates cover even though the
// personal folder survived, and each getter recreates its own folder when it has gone missing
// since loading.
TEST_F(UserProfileManagerTest, RemovedFoldersComeBackOnUse) {
  UserProfileManager m(env());
  m.loadUserData();
  fs::remove_all(data("ann@example.com/cover"));
  fs::remove_all(videos("ann@example.com/.temp"));
  fs::remove_all(pictures("ann@example.com"));
  // A later instance finds the personal folder and must still mend "cover".
  UserProfileManager again(env());
  again.loadUserData();
  EXPECT_TRUE(fs::is_directory(data("ann@example.com/cover/temp")));
  fs::remove_all(data("ann@example.com/cover"));
  ASSERT_TRUE(again.cameraPreviewPath());
  EXPECT_TRUE(fs::is_directory(data("ann@example.com/cover")));
  ASSERT_TRUE(again.cameraPreviewPathTemp());
  EXPECT_TRUE(fs::is_directory(data("ann@example.com/cover/temp")));
  fs::remove_all(videos("ann@example.com/.temp"));
  ASSERT_TRUE(again.cameraVideoRecordTempPath());
  EXPECT_TRUE(fs::is_directory(videos("ann@example.com/.temp")));
  fs::remove_all(pictures("ann@example.com"));
  ASSERT_TRUE(again.cameraSnapPath());
  EXPECT_TRUE(fs::is_directory(pictures("ann@example.com")));
}

// Every refused name (none, empty, a parent reference, either separator, a leading dot) must leave
// every getter empty and create nothing anywhere under the root.
TEST_F(UserProfileManagerTest, UnsafeOrMissingUserNamesMakeNoFolder) {
  for (std::optional<std::string> name :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(".."),
        std::optional<std::string>("../escape"), std::optional<std::string>("a/b"),
        std::optional<std::string>(".hidden"), std::optional<std::string>("a\\b")}) {
    // Labels each failure with the name under test, or a marker for the missing name.
    SCOPED_TRACE(name.value_or("<none>"));
    user_ = name;
    UserProfileManager m(env());
    m.loadUserData();
    EXPECT_FALSE(m.personalPath());
    EXPECT_FALSE(m.cameraPreviewPath());
    EXPECT_FALSE(m.cameraSnapPath());
    EXPECT_FALSE(m.cameraVideoRecordTempPath());
    EXPECT_FALSE(m.cameraVideoRecordPathWithFileName());
    EXPECT_FALSE(m.cameraSnapFilePath());
  }
  // The data root must not exist at all, showing that refusal happens before any directory is
  // made, not only for the personal folder.
  EXPECT_FALSE(fs::exists(root_.path() / "data"));
  EXPECT_FALSE(fs::exists(root_.path() / "escape"));
  EXPECT_FALSE(fs::exists(root_.path() / "Videos" / "escape"));
}

// Cover paths are fixed when loadUserData runs, while snap and video paths are rebuilt from the
// current user on every call.
TEST_F(UserProfileManagerTest, CoverPathsKeepTheUserOfCreationOthersFollowTheCurrentUser) {
  UserProfileManager m(env());
  m.loadUserData();
  user_ = "00491701234567";
  EXPECT_EQ(m.cameraPreviewPath(), data("ann@example.com/cover").string());
  EXPECT_EQ(m.cameraSnapPath(), pictures("00491701234567").string());
  EXPECT_EQ(m.cameraVideoRecordPath(), videos("00491701234567").string());
}

// The shared instance is cached until resetInstance; the next shareInstance after a reset builds
// for the current user and lays out its folders without an explicit loadUserData.
TEST_F(UserProfileManagerTest, SharedInstanceIsRebuiltForTheNextUserAfterReset) {
  UserProfileManager::setEnvironment(env());
  auto first = UserProfileManager::shareInstance();
  EXPECT_EQ(first, UserProfileManager::shareInstance());
  EXPECT_EQ(first->personalPath(), data("ann@example.com").string());
  user_ = "bob@example.com";
  UserProfileManager::resetInstance();
  auto second = UserProfileManager::shareInstance();
  EXPECT_EQ(second->cameraPreviewPath(), data("bob@example.com/cover").string());
  EXPECT_TRUE(fs::is_directory(videos("bob@example.com/.temp")));
  // Clears the static environment so later tests cannot reach lambdas that capture this fixture
  // after it is destroyed.
  UserProfileManager::setEnvironment({});
}

// Names come from now_ formatted in UTC, and a second request within the same second gets a -2
// suffix instead of repeating the name.
TEST_F(UserProfileManagerTest, NamesFollowThePatternAndStayUniqueWithinASecond) {
  UserProfileManager m(env());
  m.loadUserData();
  EXPECT_EQ(m.dateStringWithDate(), "2024-03-05 14-07-09");
  const auto rec1 = m.cameraVideoRecordPathWithFileName();
  const auto rec2 = m.cameraVideoRecordPathWithFileName();
  EXPECT_EQ(rec1, videos("ann@example.com/Norvale-record-2024-03-05 14-07-09.mp4").string());
  EXPECT_EQ(rec2, videos("ann@example.com/Norvale-record-2024-03-05 14-07-09-2.mp4").string());

  const auto snap1 = m.cameraSnapFilePath();
  EXPECT_EQ(snap1, pictures("ann@example.com/2024-03-05_140709.jpg").string());
  EXPECT_EQ(m.cameraSnapFilePath(), pictures("ann@example.com/2024-03-05_140709-2.jpg").string());

  // A file left from an earlier run in the same second is not overwritten either.
  touch(pictures("ann@example.com/2024-03-05_140710.jpg"));
  // A separate instance one second later collides with a file already on disk, so uniqueness is
  // checked against the folder, not only against names this instance has handed out.
  now_ += 1;
  UserProfileManager other(env());
  EXPECT_EQ(other.cameraSnapFilePath(), pictures("ann@example.com/2024-03-05_140710-2.jpg").string());

  // The next second starts again at the plain name.
  EXPECT_EQ(m.cameraVideoRecordPathWithFileName(),
            videos("ann@example.com/Norvale-record-2024-03-05 14-07-10.mp4").string());
}

// renameVideoFileName schedules the move one second ahead: after 999 ms the file is still in temp,
// and the last millisecond runs the move.
TEST_F(UserProfileManagerTest, StreamRecordingsMoveOutOneSecondLater) {
  UserProfileManager m(env());
  m.loadUserData();
  const fs::path temp = videos("ann@example.com/.temp");
  touch(temp / "vlc-record-2024-03-05-14h07m09s-rtsp.mov");
  touch(temp / "other.mov");
  touch(temp / "vlc-record-short");
  // Only names with the record marker followed by a stamp move, even when other text comes before
  // the marker; each is renamed after its stamp with the extension kept and the trailing tag
  // dropped, while other.mov and the stampless name stay.
  touch(temp / "x-vlc-record-2024-03-05-14h00m00s-a.mov");
  // The target of this one is taken: it stays.
  touch(temp / "vlc-record-2024-03-05-14h07m09s-second.mov");

  m.renameVideoFileName();
  queue_.runFor(std::chrono::milliseconds(999));
  EXPECT_TRUE(fs::exists(temp / "vlc-record-2024-03-05-14h07m09s-rtsp.mov"));
  queue_.runFor(std::chrono::milliseconds(1));

  EXPECT_TRUE(fs::exists(videos("ann@example.com/Norvale-record-2024-03-05-14h07m09s.mov")));
  EXPECT_TRUE(fs::exists(videos("ann@example.com/Norvale-record-2024-03-05-14h00m00s.mov")));
  EXPECT_TRUE(fs::exists(temp / "other.mov"));
  EXPECT_TRUE(fs::exists(temp / "vlc-record-short"));
  // Exactly one of the two with the same stamp moved.
  const bool rtspStayed = fs::exists(temp / "vlc-record-2024-03-05-14h07m09s-rtsp.mov");
  const bool secondStayed = fs::exists(temp / "vlc-record-2024-03-05-14h07m09s-second.mov");
  // Both files map to one target, so the test accepts either one moving but requires that the
  // second never overwrites the first.
  EXPECT_NE(rtspStayed, secondStayed);
}

TEST_F(UserProfileManagerTest, RenameWithoutTempFolderDoesNothing) {
  UserProfileManager m(env());
  m.loadUserData();
  fs::remove_all(videos("ann@example.com/.temp"));
  m.renameVideoFileName();
  // With no temp folder the scheduled task still runs exactly once, as the runFor count shows, but
  // it moves nothing into the videos folder.
  EXPECT_EQ(queue_.runFor(std::chrono::seconds(2)), 1u);
  EXPECT_TRUE(fs::is_empty(videos("ann@example.com")));
}

}  // namespace
}  // namespace norvale::account
