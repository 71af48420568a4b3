/*
 * Tests the YFCommonTool helpers: record file names built from a serial code and a local time,
 * per-camera folders created under a temporary home's data directory, and text values written
 * through the user defaults store. Serial codes that are empty or carry path parts give an empty
 * string instead of a name or path.
 */
#include "foundation/yf_common_tool.h"

#include <fstream>

#include <gtest/gtest.h>

#include "defaults_fixture.h"
#include "foundation/system_log.h"
#include "support/temp_dir.h"
#include "time_zone_scope.h"

namespace norvale {
namespace {

TEST(YFCommonToolTest, RecordFileNameInLocalTime) {
  // The name uses local time, so the zone is pinned for the test's scope; otherwise the expected
  // text would depend on the machine running it.
  test::TimeZoneScope zone("Europe/Paris");
  const Date at{1709618889};  // 2024-03-05 06:08:09 UTC, 07:08:09 in Paris
  EXPECT_EQ(YFCommonTool::GetRecordFileNameWithSnCode("CAM1", at), "CAM1_2024-03-05_07-08-09.mp4");
  // A code with a path part yields an empty name rather than one that could point outside the
  // camera folder.
  EXPECT_EQ(YFCommonTool::GetRecordFileNameWithSnCode("../CAM1", at), "");
  EXPECT_EQ(YFCommonTool::GetRecordFileNameWithSnCode("", at), "");
}

TEST(YFCommonToolTest, CameraFolderUnderDocuments) {
  test::TempHome home;
  std::vector<std::string> log;
  // Captures each log line so the exact messages of the first folder creation can be compared
  // below.
  setSystemLogSink([&log](const std::string& line) { log.push_back(line); });
  const auto documents = home.path() / ".local/share/norvale";

  const std::string folder = YFCommonTool::getCameraFolder("CAM1");
  EXPECT_EQ(folder, (documents / "CAM1").string());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(log, (std::vector<std::string>{"PP path=" + folder, "创建路径path=" + folder}));
  EXPECT_EQ(YFCommonTool::getCameraFolder("CAM1"), folder);  // already there

  // Building a record path also creates the camera folder, as the next check shows.
  EXPECT_EQ(YFCommonTool::GetRecordPathWithSNCode("CAM2", "clip.mp4"),
            (documents / "CAM2/clip.mp4").string());
  EXPECT_TRUE(std::filesystem::is_directory(documents / "CAM2"));

  // A regular file in the way: the path comes back, with no folder behind it.
  std::ofstream(documents / "CAM3") << "x";
  EXPECT_EQ(YFCommonTool::getCameraFolder("CAM3"), (documents / "CAM3").string());
  EXPECT_FALSE(std::filesystem::is_directory(documents / "CAM3"));

  // Parent steps, nested names, hidden names and the empty code are refused by both functions.
  for (const char* bad : {"..", "../../etc", "a/b", ".cache", ""}) {
    EXPECT_EQ(YFCommonTool::getCameraFolder(bad), "") << bad;
    EXPECT_EQ(YFCommonTool::GetRecordPathWithSNCode(bad, "clip.mp4"), "") << bad;
  }
  EXPECT_EQ(YFCommonTool::GetRecordPathWithSNCode("CAM1", "../clip.mp4"), "");
  // The escaping names created nothing outside the data folder.
  EXPECT_FALSE(std::filesystem::exists(documents.parent_path() / "etc"));
  // The sink holds log by reference, so it is cleared before log goes out of scope.
  setSystemLogSink(nullptr);
}

TEST(YFCommonToolTest, DefaultsTextsAreWrittenThrough) {
  test::ScopedDefaults defaults;
  YFCommonTool::saveNSStringToUserDefaultsWithKey("k", "v");
  EXPECT_EQ(YFCommonTool::getNSStringValueWithKey("k"), platform::Value("v"));
  // Written to the file at once: a second store on the same file sees it.
  platform::UserDefaults reread(defaults.store.path());
  EXPECT_EQ(reread.text("k"), "v");

  defaults.store.set("n", platform::Value(int64_t{5}));
  EXPECT_EQ(YFCommonTool::getNSStringValueWithKey("n"), platform::Value(int64_t{5}));  // kind not checked
  // Saving nullopt removes the key, so reading it back gives nullopt.
  YFCommonTool::saveNSStringToUserDefaultsWithKey("k", std::nullopt);
  EXPECT_EQ(YFCommonTool::getNSStringValueWithKey("k"), std::nullopt);
  // Both audio session calls are expected to report success here.
  EXPECT_TRUE(YFCommonTool::initAudioSessionForRecord());
  EXPECT_TRUE(YFCommonTool::exitAudioSession());
}

}  // namespace
}  // namespace norvale
