/*
 * Implements the static file-system helpers over std::filesystem and lstat, taking errors through
 * error codes instead of exceptions. Classification matches the text from a path's last dot, dot
 * included, against four extension lists, and only after the path is found to exist. Listings feed
 * the folder and file filters, the file models and the size totals, which add up lstat sizes of
 * every entry found recursively. Writing goes through the platform's atomic file writer, and
 * folder creation checks the name with isSafePathComponent before touching the disk.
 */
#include "foundation/pm_cache_file_manager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "foundation/path_component.h"
#include "foundation/pm_cache_file_model.h"
#include "foundation/system_log.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace norvale {
namespace {

// Extensions are matched case-sensitively with their dot, so ".JPG" is Other.
const std::vector<std::string> kVideo = {".avi", ".dat", ".mkv",  ".flv", ".vob", ".mp4",
                                         ".m4v", ".mpg", ".mpeg", ".mpe", ".3pg", ".mov",
                                         ".swf", ".wmv", ".asf",  ".asx", ".rm",  ".rmvb"};
const std::vector<std::string> kAudio = {".wav", ".aif", ".au",   ".mp3",  ".ram", ".wma", ".mmf",
                                         ".amr", ".aac", ".flac", ".midi", ".mp3", ".oog", ".cd",
                                         ".asf", ".rm",  ".real", ".ape",  ".vqf"};
const std::vector<std::string> kImage = {".jpg", ".png", ".jpeg", ".gif", ".bmp"};
const std::vector<std::string> kDocument = {".txt", ".sh",  ".doc", ".docx", ".xls", ".xlsx", ".pdf",
                                            ".hlp", ".wps", ".rtf", ".html", ".htm", ".iso",  ".rar",
                                            ".zip", ".exe", ".mdf", ".ppt",  ".pptx"};

fs::path toPath(std::string_view path) { return fs::path(std::string(path)); }

// An empty path answers false before the file system is asked; the error code keeps fs::exists
// from throwing.
bool exists(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::exists(toPath(path), ec);
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// lstat describes a symbolic link itself rather than its target, so sizes and delete checks see
// the link.
std::optional<struct stat> statOf(std::string_view path) {
  struct stat st {};
  if (path.empty() || ::lstat(std::string(path).c_str(), &st) != 0) return std::nullopt;
  return st;
}

std::string sizeText(const char* format, double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string PMCacheFileManager::homeDirectoryPath() { return platform::folders::homeDirectory().string(); }
std::string PMCacheFileManager::documentDirectoryPath() {
  return platform::folders::dataDirectory().string();
}
std::string PMCacheFileManager::cacheDirectoryPath() { return platform::folders::cachesDirectory().string(); }
std::string PMCacheFileManager::libraryDirectoryPath() {
  return platform::folders::configDirectory().string();
}
std::string PMCacheFileManager::tmpDirectoryPath() {
  return platform::folders::temporaryDirectory().string();
}

// A text test only, with nothing looked up on disk: "/a/Library" matches, "/a/Library/" does not.
bool PMCacheFileManager::isFileSystemWithFilePath(std::string_view path) {
  static constexpr std::string_view kSuffixes[] = {
      "/tmp",      "/Library/Preferences", "/Library/Caches/Snapshots", "/Library/Caches", "/Library",
      "/Documents"};
  return std::any_of(std::begin(kSuffixes), std::end(kSuffixes),
                     [&](std::string_view suffix) { return path.ends_with(suffix); });
}

bool PMCacheFileManager::isFileExists(std::string_view path) { return exists(path); }

bool PMCacheFileManager::isFileDirectoryWithFilePath(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(toPath(path), ec);
}

// A name without a slash gives none even when it exists; "/x/a.mp4" gives "a.mp4".
std::optional<std::string> PMCacheFileManager::fileNameWithFilePath(std::string_view path) {
  if (!exists(path)) return std::nullopt;
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return std::string(path.substr(slash + 1));
}

std::optional<std::string> PMCacheFileManager::fileTypeWithFilePath(std::string_view path) {
  if (!exists(path)) return std::nullopt;
  // The last dot may lie in a folder name: "/a.b/c" gives ".b/c".
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return std::string(path.substr(dot));
}

std::optional<std::string> PMCacheFileManager::fileTypeExtensionWithFilePath(std::string_view path) {
  if (!exists(path)) return std::nullopt;
  // Takes the file name's extension without its dot: "/a/c.tar.gz" gives "gz", and a name without
  // an extension gives an empty text, not none.
  std::string extension = toPath(path).filename().extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  return extension;
}

// Lists are tried video, audio, image, then document, so an extension in two lists, such as ".asf"
// or ".rm", is video. No dot, or nothing at the path, gives Other.
int64_t PMCacheFileManager::fileTypeReadWithFilePath(std::string_view path) {
  const auto type = fileTypeWithFilePath(path);
  if (!type) return PMFileTypeOther;
  if (contains(kVideo, *type)) return PMFileTypeVideo;
  if (contains(kAudio, *type)) return PMFileTypeAudio;
  if (contains(kImage, *type)) return PMFileTypeImage;
  if (contains(kDocument, *type)) return PMFileTypeDocument;
  return PMFileTypeOther;
}

const std::vector<std::string>& PMCacheFileManager::fileTypeArray() {
  // Built once on the first call; static initialisation makes concurrent first calls wait for that
  // one build.
  static const std::vector<std::string> all = [] {
    std::vector<std::string> joined;
    for (const auto* list : {&kVideo, &kAudio, &kImage, &kDocument})
      joined.insert(joined.end(), list->begin(), list->end());
    return joined;
  }();
  return all;
}

// Expects the leading dot, as fileTypeWithFilePath returns it; "mp4" alone does not match.
bool PMCacheFileManager::isFilterFileTypeWithFileType(std::string_view extension) {
  return contains(fileTypeArray(), extension);
}

std::optional<std::vector<std::string>> PMCacheFileManager::subPathsWithFilePath(std::string_view path) {
  if (!isFileDirectoryWithFilePath(path)) return std::nullopt;
  const fs::path root = toPath(path);
  std::error_code ec;
  // Unreadable subfolders are skipped instead of ending the walk. Symbolic links to folders are
  // not followed, because follow_directory_symlink is not set.
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> paths;
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // An error while advancing ends the listing but keeps the entries gathered so far, each
    // relative to the root, such as "sub/a.jpg".
    if (ec) break;
    paths.push_back(it->path().lexically_relative(root).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::optional<std::vector<std::string>> PMCacheFileManager::subFilesPathsWithFilePath(std::string_view path) {
  if (!isFileDirectoryWithFilePath(path)) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(toPath(path), ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> PMCacheFileManager::filesWithFilePath(std::string_view path, bool isDirectory) {
  std::vector<std::string> out;
  // Each name is tested again on disk, so an entry removed in between counts as a file. A symbolic
  // link to a folder counts as a folder, because is_directory follows links.
  for (const auto& name : subFilesPathsWithFilePath(path).value_or(std::vector<std::string>{}))
    if (isFileDirectoryWithFilePath(joinPath(path, name)) == isDirectory) out.push_back(name);
  return out;
}

std::vector<std::string> PMCacheFileManager::subfileDirectionsWithFilePath(std::string_view path) {
  return filesWithFilePath(path, true);
}

std::vector<std::string> PMCacheFileManager::subfilesWithFilePath(std::string_view path) {
  return filesWithFilePath(path, false);
}

std::vector<PMCacheFileModel> PMCacheFileManager::fileModelsWithFilePath(std::string_view path) {
  std::vector<PMCacheFileModel> models;
  for (const auto& name : subFilesPathsWithFilePath(path).value_or(std::vector<std::string>{})) {
    PMCacheFileModel model;
    model.fileName = name;
    model.filePath = joinPath(path, name);
    // Keeps entries of a known type and entries whose full path has no dot at all. A dot anywhere
    // in the folder path drops every untyped entry: "/data/x.y/notes" is left out.
    if (model.fileType() != PMFileTypeOther || model.filePath.find('.') == std::string::npos)
      models.push_back(std::move(model));
  }
  return models;
}

std::optional<std::vector<uint8_t>> PMCacheFileManager::readFileWithFilePath(std::string_view path) {
  // Folders and missing paths give none; a file is read whole into memory.
  if (!exists(path) || isFileDirectoryWithFilePath(path)) return std::nullopt;
  std::ifstream in(toPath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool PMCacheFileManager::writeFileWithFilePath(std::string_view path, std::span<const uint8_t> data) {
  const fs::path target = toPath(path);
  std::error_code ec;
  // A path without a folder part is checked against the working folder, and writing over a folder
  // is refused before any temporary file is made.
  if (path.empty() ||
      !fs::is_directory(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec) ||
      fs::is_directory(target, ec))
    return false;
  return platform::writeFileAtomically(
      target, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::optional<PMFileAttributes> PMCacheFileManager::fileAttributesWithFilePath(std::string_view path) {
  const auto st = statOf(path);
  if (!st) return std::nullopt;
  return PMFileAttributes{static_cast<uint64_t>(st->st_size), S_ISDIR(st->st_mode)};
}

std::optional<std::string> PMCacheFileManager::newFilePathWithPath(std::string_view path,
                                                                   std::string_view name) {
  if (!isSafePathComponent(name)) {
    systemLog("create dir error: unsafe folder name");
    return std::nullopt;
  }
  const std::string full = joinPath(path, name);
  // Anything existing counts, even a plain file, and its path is answered as if the folder had
  // been made.
  if (exists(full)) {
    systemLog("<--exist-->" + full);
    return full;
  }
  std::error_code ec;
  fs::create_directories(toPath(full), ec);
  // The folder is also checked on disk, so a call that reports no error but leaves no folder still
  // fails.
  if (ec || !isFileDirectoryWithFilePath(full)) {
    systemLog("create dir error: " + (ec ? ec.message() : std::string("not created")));
    return std::nullopt;
  }
  return full;
}

std::optional<std::string> PMCacheFileManager::newFilePathDocumentWithName(std::string_view name) {
  return newFilePathWithPath(documentDirectoryPath(), name);
}

std::optional<std::string> PMCacheFileManager::newFilePathCacheWithName(std::string_view name) {
  return newFilePathWithPath(cacheDirectoryPath(), name);
}

bool PMCacheFileManager::deleteFileWithFilePath(std::string_view path) {
  // Through lstat, a dangling symbolic link still counts as present; remove_all removes the link,
  // not its target.
  if (!statOf(path)) return false;
  std::error_code ec;
  fs::remove_all(toPath(path), ec);
  return !ec;
}

bool PMCacheFileManager::deleteFileWithDirectory(std::string_view path) {
  return deleteFileWithFilePath(path);
}

void PMCacheFileManager::deleSubFileItemWithDirectory(std::string_view path) {
  // Every non-folder entry is removed, symbolic links to files included, and a failure on one
  // entry is ignored.
  for (const auto& name : subfilesWithFilePath(path)) deleteFileWithFilePath(joinPath(path, name));
}

double PMCacheFileManager::fileSizeNumberWithFilePath(std::string_view path) {
  const auto attributes = fileAttributesWithFilePath(path);
  return attributes ? static_cast<double>(attributes->fileSize) : 0.0;
}

double PMCacheFileManager::fileSizeTotalNumberWithDirectory(std::string_view path) {
  // A plain file has no sub-paths and totals 0. For a folder, the entry sizes of folders below are
  // added as well as file sizes.
  if (!exists(path)) return 0;
  double total = 0;
  for (const auto& sub : subPathsWithFilePath(path).value_or(std::vector<std::string>{}))
    total += fileSizeNumberWithFilePath(joinPath(path, sub));
  return total;
}

std::optional<std::string> PMCacheFileManager::fileSizeStringConversionWithNumber(double bytes) {
  // Example: 1536 bytes give "1.50KB". Exactly 1024 gives "1024.00B" because the tests are strict,
  // and 0 or less gives none.
  if (bytes > 1048576.0) return sizeText("%.2fM", bytes / 1048576.0);
  if (bytes > 1024.0) return sizeText("%.2fKB", bytes / 1024.0);
  if (bytes > 0) return sizeText("%.2fB", bytes);
  return std::nullopt;
}

std::optional<std::string> PMCacheFileManager::fileSizeStringWithFilePath(std::string_view path) {
  // An empty or missing file gives none, since its size reads as 0.
  return fileSizeStringConversionWithNumber(fileSizeNumberWithFilePath(path));
}

std::optional<std::string> PMCacheFileManager::fileSizeTotalStringWithDirectory(std::string_view path) {
  return fileSizeStringConversionWithNumber(fileSizeTotalNumberWithDirectory(path));
}

}  // namespace norvale
