/*
 * Tests PMCacheFileManager's static helpers against a temporary directory. They cover size text,
 * the known file type list, and the type, name and extension of a path. They also cover listing
 * and deleting folder contents, summing sizes, building file models, reading and writing bytes,
 * creating folders and locating the XDG folders. FileManagerTest gives each test a fresh TempDir
 * and sends the system log into a vector, so logged messages can be checked.
 */
#include "foundation/pm_cache_file_manager.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/pm_cache_file_model.h"
#include "foundation/system_log.h"
#include "support/temp_dir.h"

namespace norvale {
namespace {

using Opt = std::optional<std::string>;
using Names = std::vector<std::string>;

// SetUp captures the log into log_. TearDown removes the sink so that no later log line reaches
// this fixture's destroyed vector.
class FileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setSystemLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override { setSystemLogSink(nullptr); }
  std::string path(const std::string& relative) const { return (dir_.path() / relative).string(); }
  std::string root() const { return dir_.path().string(); }
  // Creates the parent folders first, then writes `bytes` copies of 'x', so the file's size equals
  // `bytes`.
  void file(const std::string& relative, size_t bytes = 1) {
    std::filesystem::create_directories((dir_.path() / relative).parent_path());
    std::ofstream(dir_.path() / relative) << std::string(bytes, 'x');
  }
  void folder(const std::string& relative) { std::filesystem::create_directories(dir_.path() / relative); }
  test::TempDir dir_;
  std::vector<std::string> log_;
};

// The unit changes only once a value exceeds 1024 of the smaller unit: 1024 stays "1024.00B",
// while 1025 becomes "1.00KB". M is the largest unit, so 5e12 bytes gives 5e12 / 1048576 ≈
// 4768371.58M. Zero and negative sizes have no text.
TEST(FileSizeTextTest, Thresholds) {
  const std::vector<std::pair<double, Opt>> cases = {
      {1, "1.00B"},       {1024, "1024.00B"}, {1025, "1.00KB"},   {1048576, "1024.00KB"},
      {1048577, "1.00M"}, {0, std::nullopt},  {-5, std::nullopt}, {5e12, "4768371.58M"},
  };
  for (const auto& [bytes, expected] : cases)
    EXPECT_EQ(PMCacheFileManager::fileSizeStringConversionWithNumber(bytes), expected) << bytes;
}

TEST(FileTypeListTest, ListsAndDuplicates) {
  const auto& all = PMCacheFileManager::fileTypeArray();
  // The list holds 61 entries, with .mp3 and .asf each listed twice, so its size is not the number
  // of distinct types.
  EXPECT_EQ(all.size(), 61u);
  EXPECT_EQ(std::count(all.begin(), all.end(), ".mp3"), 2);
  EXPECT_EQ(std::count(all.begin(), all.end(), ".asf"), 2);
  // Entries include the dot: ".oog" is listed exactly as spelled, while "mp4" without a dot is not
  // found.
  EXPECT_TRUE(PMCacheFileManager::isFilterFileTypeWithFileType(".oog"));
  EXPECT_FALSE(PMCacheFileManager::isFilterFileTypeWithFileType("mp4"));
  // A path under Library/Caches, or /var/tmp, counts as a system path; a Documents path does not.
  EXPECT_TRUE(PMCacheFileManager::isFileSystemWithFilePath("/x/Library/Caches/Snapshots"));
  EXPECT_TRUE(PMCacheFileManager::isFileSystemWithFilePath("/var/tmp"));
  EXPECT_FALSE(PMCacheFileManager::isFileSystemWithFilePath("/x/Documents/a"));
}

TEST_F(FileManagerTest, TypesOfExistingFiles) {
  for (const char* name : {"clip.asf", "clip.MP4", "song.oog", "song.ogg", "pic.jpeg", "a.pptx", "b.c/file"})
    file(name);
  // The type code comes from the extension of an existing file and is case-sensitive. .MP4 and
  // .ogg give 0, like a missing file or a name without an extension. .asf, .oog, .jpeg and .pptx
  // give 1 to 4.
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"clip.asf", 1}, {"clip.MP4", 0}, {"song.oog", 2},    {"song.ogg", 0},
      {"pic.jpeg", 3}, {"a.pptx", 4},   {"missing.mp4", 0}, {"b.c/file", 0},
  };
  for (const auto& [name, type] : cases)
    EXPECT_EQ(PMCacheFileManager::fileTypeReadWithFilePath(path(name)), type) << name;

  // The type runs from the last dot of the whole path, so a dotted folder yields ".c/file". The
  // extension comes from the name alone and is empty here.
  EXPECT_EQ(PMCacheFileManager::fileTypeWithFilePath(path("b.c/file")), ".c/file");
  EXPECT_EQ(PMCacheFileManager::fileNameWithFilePath(path("b.c/file")), "file");
  EXPECT_EQ(PMCacheFileManager::fileTypeExtensionWithFilePath(path("clip.MP4")), "MP4");
  EXPECT_EQ(PMCacheFileManager::fileTypeExtensionWithFilePath(path("b.c/file")), "");
  EXPECT_EQ(PMCacheFileManager::fileTypeWithFilePath(path("missing.mp4")), std::nullopt);
  EXPECT_EQ(PMCacheFileManager::fileNameWithFilePath(path("missing.mp4")), std::nullopt);
  EXPECT_EQ(PMCacheFileManager::fileTypeExtensionWithFilePath(path("missing.mp4")), std::nullopt);
}

TEST_F(FileManagerTest, ListingsAndDeletion) {
  file("one.txt");
  file("two.mp4");
  folder("sub");
  file("sub/three.jpg");

  // Direct entries come back as bare names in name order, folders included. subPathsWithFilePath
  // also goes into subfolders and returns relative paths.
  EXPECT_EQ(PMCacheFileManager::subFilesPathsWithFilePath(root()), (Names{"one.txt", "sub", "two.mp4"}));
  EXPECT_EQ(PMCacheFileManager::subPathsWithFilePath(root()),
            (Names{"one.txt", "sub", "sub/three.jpg", "two.mp4"}));
  EXPECT_EQ(PMCacheFileManager::subfileDirectionsWithFilePath(root()), (Names{"sub"}));
  EXPECT_EQ(PMCacheFileManager::subfilesWithFilePath(root()), (Names{"one.txt", "two.mp4"}));
  // A missing path and a regular file both have no listing.
  EXPECT_EQ(PMCacheFileManager::subFilesPathsWithFilePath(path("missing")), std::nullopt);
  EXPECT_EQ(PMCacheFileManager::subFilesPathsWithFilePath(path("one.txt")), std::nullopt);
  EXPECT_TRUE(PMCacheFileManager::filesWithFilePath(path("missing"), false).empty());

  // Deleting a directory's items removes only its files; the sub folder stays.
  PMCacheFileManager::deleSubFileItemWithDirectory(root());
  EXPECT_EQ(PMCacheFileManager::subFilesPathsWithFilePath(root()), (Names{"sub"}));
  EXPECT_TRUE(PMCacheFileManager::deleteFileWithFilePath(path("sub")));
  EXPECT_FALSE(PMCacheFileManager::isFileExists(path("sub")));
  // Deleting a path that is already gone reports false, and so does an empty path.
  EXPECT_FALSE(PMCacheFileManager::deleteFileWithFilePath(path("sub")));
  EXPECT_FALSE(PMCacheFileManager::deleteFileWithDirectory(""));
}

TEST_F(FileManagerTest, SizesCountEveryEntryBelow) {
  file("top/a.bin", 100);
  file("top/sub/b.bin", 50);
  // The subfolder's own size is read, not assumed, because a directory total adds every entry
  // below it, folders included, to the file bytes.
  const double sub_entry = PMCacheFileManager::fileSizeNumberWithFilePath(path("top/sub"));
  EXPECT_EQ(PMCacheFileManager::fileSizeNumberWithFilePath(path("top/a.bin")), 100);
  EXPECT_EQ(PMCacheFileManager::fileSizeTotalNumberWithDirectory(path("top")), 150 + sub_entry);
  EXPECT_EQ(PMCacheFileManager::fileSizeNumberWithFilePath(path("none")), 0);
  EXPECT_EQ(PMCacheFileManager::fileSizeTotalNumberWithDirectory(path("none")), 0);
  EXPECT_EQ(PMCacheFileManager::fileSizeStringWithFilePath(path("top/a.bin")), "100.00B");
  file("empty.bin", 0);
  // A zero size has no text, as in fileSizeStringConversionWithNumber.
  EXPECT_EQ(PMCacheFileManager::fileSizeStringWithFilePath(path("empty.bin")), std::nullopt);
}

TEST_F(FileManagerTest, FileModelsSkipUnknownTypesWithADot) {
  file("list/clip.mp4", 2048);
  file("list/notes.unknown");
  folder("list/plain");
  // A name with a dot but an unknown type is skipped; a folder without a dot is kept.
  auto models = PMCacheFileManager::fileModelsWithFilePath(path("list"));
  Names names;
  for (const auto& m : models) names.push_back(m.fileName);
  EXPECT_EQ(names, (Names{"clip.mp4", "plain"}));
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].filePath, path("list/clip.mp4"));
  EXPECT_EQ(models[0].fileType(), 1);
  // 2048 bytes is over 1024, so it is shown in kilobytes: 2048 / 1024 = "2.00KB".
  EXPECT_EQ(models[0].fileSize(), "2.00KB");
  EXPECT_EQ(models[1].fileSize(), std::nullopt);  // an empty folder totals 0
  EXPECT_FALSE(models[0].fileProgressShow);

  // A "." in a folder name of the path leaves only the known types.
  file("dotted.dir/clip.mp4");
  folder("dotted.dir/plain");
  // As with "b.c/file" above, the type of dotted.dir/plain comes from the folder's dot, so that
  // folder counts as an unknown type.
  auto dotted = PMCacheFileManager::fileModelsWithFilePath(path("dotted.dir"));
  ASSERT_EQ(dotted.size(), 1u);
  EXPECT_EQ(dotted[0].fileName, "clip.mp4");
}

TEST_F(FileManagerTest, ReadWriteAndAttributes) {
  const std::vector<uint8_t> bytes = {0, 1, 2, 255};
  EXPECT_TRUE(PMCacheFileManager::writeFileWithFilePath(path("data.bin"), bytes));
  EXPECT_EQ(PMCacheFileManager::readFileWithFilePath(path("data.bin")), bytes);
  // Writing again replaces the whole content, so the second read returns just the one byte.
  EXPECT_TRUE(PMCacheFileManager::writeFileWithFilePath(path("data.bin"), std::vector<uint8_t>{7}));
  EXPECT_EQ(PMCacheFileManager::readFileWithFilePath(path("data.bin")), std::vector<uint8_t>{7});
  // Missing parent folders are not created by a write.
  EXPECT_FALSE(PMCacheFileManager::writeFileWithFilePath(path("no/such/folder.bin"), bytes));
  EXPECT_FALSE(PMCacheFileManager::writeFileWithFilePath(root(), bytes));  // a folder is not replaced
  EXPECT_EQ(PMCacheFileManager::readFileWithFilePath(path("missing")), std::nullopt);
  // The attribute size is in bytes: the single byte written last.
  EXPECT_EQ(PMCacheFileManager::fileAttributesWithFilePath(path("data.bin"))->fileSize, 1u);
  EXPECT_TRUE(PMCacheFileManager::fileAttributesWithFilePath(root())->isDirectory);
  EXPECT_EQ(PMCacheFileManager::fileAttributesWithFilePath(path("missing")), std::nullopt);
}

TEST_F(FileManagerTest, NewFolderCreatesExistsOrRefuses) {
  // The missing folders a and b are created together with user, and the new path is returned.
  EXPECT_EQ(PMCacheFileManager::newFilePathWithPath(path("a/b"), "user"), path("a/b/user"));
  EXPECT_TRUE(PMCacheFileManager::isFileDirectoryWithFilePath(path("a/b/user")));

  file("plain");
  log_.clear();
  // An existing entry with that name is returned as it is, even a regular file, and logged as
  // existing; it is not turned into a folder.
  EXPECT_EQ(PMCacheFileManager::newFilePathWithPath(root(), "plain"), path("plain"));
  EXPECT_EQ(log_, (Names{"<--exist-->" + path("plain")}));
  EXPECT_FALSE(PMCacheFileManager::isFileDirectoryWithFilePath(path("plain")));

  // Names from the cloud never climb out of the folder or hide in it.
  for (const char* bad : {"..", ".", "../escape", "a/b", ".hidden", "", "a\\b"}) {
    EXPECT_EQ(PMCacheFileManager::newFilePathWithPath(path("a"), bad), std::nullopt) << bad;
  }
  EXPECT_FALSE(PMCacheFileManager::isFileExists(path("escape")));

  file("blocker");
  // A regular file where the parent folder should be makes creation fail, and the error is logged
  // with this prefix.
  EXPECT_EQ(PMCacheFileManager::newFilePathWithPath(path("blocker"), "x"), std::nullopt);
  EXPECT_TRUE(log_.back().starts_with("create dir error: ")) << log_.back();
}

TEST(StandardFolderTest, FollowTheXdgFolders) {
  // TempHome points home at a temporary folder. The expected paths follow from it: data under
  // .local/share/norvale and cache under .cache/norvale.
  test::TempHome home;
  EXPECT_EQ(PMCacheFileManager::homeDirectoryPath(), home.path().string());
  EXPECT_EQ(PMCacheFileManager::documentDirectoryPath(), (home.path() / ".local/share/norvale").string());
  EXPECT_EQ(PMCacheFileManager::cacheDirectoryPath(), (home.path() / ".cache/norvale").string());
  // newFilePathDocumentWithName creates the folder, not just its path.
  const auto made = PMCacheFileManager::newFilePathDocumentWithName("ann");
  EXPECT_EQ(made, (home.path() / ".local/share/norvale/ann").string());
  EXPECT_TRUE(PMCacheFileManager::isFileDirectoryWithFilePath(*made));
  EXPECT_EQ(PMCacheFileManager::newFilePathCacheWithName("x"), (home.path() / ".cache/norvale/x").string());
}

}  // namespace
}  // namespace norvale
