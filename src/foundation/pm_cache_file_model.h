#pragma once
// One entry of a folder listing (PMCacheFileManager::fileModelsWithFilePath).
// Its size text and type are computed from the path at every read. A plain
// value; not synchronised.
#include <cstdint>
#include <optional>
#include <string>

namespace norvale {

class PMCacheFileModel {
 public:
  std::string filePath;
  std::string fileName;
  float fileProgress = 0;
  bool fileProgressShow = false;

  // The file's size text for a known type, the folder total otherwise.
  std::optional<std::string> fileSize() const;
  int64_t fileType() const;
};

}  // namespace norvale
