#pragma once
// Static operations over the local file system: the standard folders,
// existence and kind tests, listings, folder creation, reading, writing,
// deleting, sizes and size texts, and file classification by extension.
//
// Paths are UTF-8 texts. Every operation swallows the system's errors and
// answers none, false, 0 or an empty list instead; none throws. Any thread
// (the file system itself is the only shared state).
//
// Standard folders: Documents is the application's data folder
// ($XDG_DATA_HOME/norvale), Caches its cache folder, Library its config
// folder, tmp the temporary folder.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvale {

class PMCacheFileModel;

// File type codes.
enum PMFileType : int64_t {
  PMFileTypeOther = 0,
  PMFileTypeVideo = 1,
  PMFileTypeAudio = 2,
  PMFileTypeImage = 3,
  PMFileTypeDocument = 4
};

struct PMFileAttributes {
  uint64_t fileSize = 0;  // bytes (a folder's own entry size for folders)
  bool isDirectory = false;
};

class PMCacheFileManager {
 public:
  PMCacheFileManager() = delete;

  static std::string homeDirectoryPath();
  static std::string documentDirectoryPath();
  static std::string cacheDirectoryPath();
  static std::string libraryDirectoryPath();
  static std::string tmpDirectoryPath();

  // True when the path ends with a standard-folder suffix ("/tmp", "/Library/Preferences",
  // "/Library/Caches/Snapshots", "/Library/Caches", "/Library", "/Documents").
  static bool isFileSystemWithFilePath(std::string_view path);
  static bool isFileExists(std::string_view path);
  static bool isFileDirectoryWithFilePath(std::string_view path);

  // Each is none when nothing exists at the path.
  static std::optional<std::string> fileNameWithFilePath(std::string_view path);  // after the last "/"
  static std::optional<std::string> fileTypeWithFilePath(std::string_view path);  // from the last "."
  static std::optional<std::string> fileTypeExtensionWithFilePath(std::string_view path);
  static int64_t fileTypeReadWithFilePath(std::string_view path);  // 0 when nothing exists

  // Video, audio, image and document extensions in that order (61, duplicates kept).
  static const std::vector<std::string>& fileTypeArray();
  static bool isFilterFileTypeWithFileType(std::string_view extension);

  // Every entry below the folder, relative to it, sorted; none when unreadable.
  static std::optional<std::vector<std::string>> subPathsWithFilePath(std::string_view path);
  // The names directly inside the folder, sorted; none when unreadable.
  static std::optional<std::vector<std::string>> subFilesPathsWithFilePath(std::string_view path);
  static std::vector<std::string> filesWithFilePath(std::string_view path, bool isDirectory);
  static std::vector<std::string> subfileDirectionsWithFilePath(std::string_view path);
  static std::vector<std::string> subfilesWithFilePath(std::string_view path);
  static std::vector<PMCacheFileModel> fileModelsWithFilePath(std::string_view path);

  static std::optional<std::vector<uint8_t>> readFileWithFilePath(std::string_view path);
  // Atomic: a temporary file beside the target replaces it. The folder must exist.
  static bool writeFileWithFilePath(std::string_view path, std::span<const uint8_t> data);
  static std::optional<PMFileAttributes> fileAttributesWithFilePath(std::string_view path);

  // path joined with name, created with every missing folder; the path when
  // something already exists there; none when creation fails or `name` is not
  // a safe path component.
  static std::optional<std::string> newFilePathWithPath(std::string_view path, std::string_view name);
  static std::optional<std::string> newFilePathDocumentWithName(std::string_view name);
  static std::optional<std::string> newFilePathCacheWithName(std::string_view name);

  // Removes a file or a folder with its contents; false when nothing exists.
  static bool deleteFileWithFilePath(std::string_view path);
  static bool deleteFileWithDirectory(std::string_view path);
  // Removes the files directly inside the folder; sub-folders stay.
  static void deleSubFileItemWithDirectory(std::string_view path);

  static double fileSizeNumberWithFilePath(std::string_view path);
  static double fileSizeTotalNumberWithDirectory(std::string_view path);
  // "%.2fM" past 1,048,576 bytes, "%.2fKB" past 1024, "%.2fB" above 0, else none.
  static std::optional<std::string> fileSizeStringConversionWithNumber(double bytes);
  static std::optional<std::string> fileSizeStringWithFilePath(std::string_view path);
  static std::optional<std::string> fileSizeTotalStringWithDirectory(std::string_view path);
};

}  // namespace norvale
