/*
 * Derives a listing entry's size text and type from its path through PMCacheFileManager on each
 * call, with nothing cached.
 */
#include "foundation/pm_cache_file_model.h"

#include "foundation/pm_cache_file_manager.h"

namespace norvale {

std::optional<std::string> PMCacheFileModel::fileSize() const {
  // A file of unknown type has no sub-paths, so its total is 0 and its size text is none.
  if (fileType() != PMFileTypeOther) return PMCacheFileManager::fileSizeStringWithFilePath(filePath);
  return PMCacheFileManager::fileSizeTotalStringWithDirectory(filePath);
}

int64_t PMCacheFileModel::fileType() const { return PMCacheFileManager::fileTypeReadWithFilePath(filePath); }

}  // namespace norvale
