/*
 * Builds per-camera folders under the documents directory and recording paths inside them, and
 * wraps the user-defaults store. Each path helper first checks its cloud-supplied part with
 * isSafePathComponent and answers the empty text when it refuses, so callers must test for empty
 * before using a path.
 */
#include "foundation/yf_common_tool.h"

#include <filesystem>

#include "foundation/defaults_access.h"
#include "foundation/path_component.h"
#include "foundation/pm_cache_file_manager.h"
#include "foundation/system_log.h"

namespace norvale {

std::string YFCommonTool::getCameraFolder(std::string_view name) {
  // The refusal comes before any path is joined or created, so nothing is made outside the
  // documents directory.
  if (!isSafePathComponent(name)) {
    systemLog("PP path refused for an unsafe camera id");
    return {};
  }
  const std::string full = joinPath(PMCacheFileManager::documentDirectoryPath(), name);
  systemLog("PP path=" + full);
  if (!PMCacheFileManager::isFileDirectoryWithFilePath(full)) {
    std::error_code ec;
    // The error_code overload keeps a failed creation from throwing; the path is returned whether
    // or not the folder now exists.
    std::filesystem::create_directories(std::filesystem::path(full), ec);
    systemLog("创建路径path=" + full);
  }
  return full;
}

std::string YFCommonTool::GetRecordFileNameWithSnCode(std::string_view snCode, Date now) {
  if (!isSafePathComponent(snCode)) return {};
  return std::string(snCode) + "_" + formatDate(now, "yyyy-MM-dd_HH-mm-ss") + ".mp4";
}

std::string YFCommonTool::GetRecordPathWithSNCode(std::string_view snCode, std::string_view fileName) {
  // Only fileName is checked here, because snCode is checked inside getCameraFolder, whose empty
  // result is passed on.
  if (!isSafePathComponent(fileName)) return {};
  const std::string folder = getCameraFolder(snCode);
  if (folder.empty()) return {};
  return joinPath(folder, fileName);
}

void YFCommonTool::saveNSStringToUserDefaultsWithKey(std::string_view key, std::optional<std::string> value) {
  auto defaults = defaultsAccess();
  defaults->setString(key, std::move(value));
  defaults->synchronize();
}

std::optional<platform::Value> YFCommonTool::getNSStringValueWithKey(std::string_view key) {
  return defaultsAccess()->objectForKey(key);
}

}  // namespace norvale
