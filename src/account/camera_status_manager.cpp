/*
 * Keeps, per user, a map from camera ids to quality texts as a property-list file under the data
 * folder's CameraStatus directory, mirrored in memory. loadCameraStatus clears the state, checks
 * the user name, sets the path and reads the file; a file that does not parse to a dictionary is
 * renamed aside and replaced by an empty one. updateResolution changes the in-memory dictionary
 * and then rewrites the whole file through write. Reads and updates do nothing until a load has
 * set both the dictionary and the path.
 */
#include "account/camera_status_manager.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "account/login.h"
#include "foundation/path_component.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace norvale::account {
namespace {

namespace fs = std::filesystem;

// Reading is binary; a failed open or a bad stream gives none, while an empty file gives an empty
// text.
std::optional<std::string> readWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Moves the file to the first free "<name>.unreadable[-n]" beside it.
void setAside(const fs::path& file) {
  std::error_code ec;
  fs::path target = file;
  target += ".unreadable";
  // symlink_status makes a dangling link count as taken too; names go ".unreadable", then "-2",
  // "-3" and so on, and a failed rename is ignored.
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) {
    target = file;
    target += ".unreadable-" + std::to_string(n);
  }
  fs::rename(file, target, ec);
}

}  // namespace

CameraStatusManager& CameraStatusManager::shareInstance() {
  // The instance is made on the heap and never destroyed.
  static auto* instance = new CameraStatusManager();
  return *instance;
}

CameraStatusManager::CameraStatusManager(CameraStatusEnvironment environment) : env_(std::move(environment)) {
  if (!env_.userName) env_.userName = [] { return Login::curUsername(); };
  if (!env_.documents) env_.documents = [] { return platform::folders::dataDirectory(); };
  std::error_code ec;
  // A failure to create the folder is ignored; it shows only when a later write fails.
  fs::create_directories(folder(), ec);
}

fs::path CameraStatusManager::folder() const { return env_.documents() / "CameraStatus"; }

void CameraStatusManager::loadCameraStatus() {
  // Both are cleared first, so a missing or unsafe user name leaves nothing loaded.
  dictionary_.reset();
  path_.reset();
  const auto user = env_.userName();
  if (!user || !isSafePathComponent(*user)) return;
  const fs::path file = folder() / (*user + ".plist");
  path_ = file.string();

  std::error_code ec;
  // A file that reads but whose root is not a dictionary is set aside too; a missing file goes
  // straight to the empty start.
  if (fs::exists(fs::symlink_status(file, ec))) {
    if (auto bytes = readWholeFile(file)) {
      if (auto root = readPropertyList(*bytes); root && root->get<PlistDict>()) {
        dictionary_ = *root->get<PlistDict>();
        return;
      }
    }
    setAside(file);
  }
  dictionary_ = PlistDict{};
  // The result of the write is not checked, and path_ stays set, so later updates still try to
  // write.
  write();
}

std::optional<std::string> CameraStatusManager::readResolutionWithDid(const std::string& did) const {
  if (!dictionary_) return std::nullopt;
  auto it = dictionary_->find(did);
  if (it == dictionary_->end()) return std::nullopt;
  const auto* text = it->second.get<std::string>();
  // An empty text counts as absent.
  if (!text || text->empty()) return std::nullopt;
  return *text;
}

void CameraStatusManager::updateResolution(const std::optional<std::string>& resolution,
                                           const std::optional<std::string>& cameraId) {
  if (!resolution || !cameraId || !dictionary_ || !path_) return;
  (*dictionary_)[*cameraId] = *resolution;
  write();
}

bool CameraStatusManager::write() const {
  if (!dictionary_ || !path_) return false;
  auto xml = writeXmlPropertyList(PlistValue(*dictionary_));
  return xml && platform::writeFileAtomically(*path_, *xml);
}

}  // namespace norvale::account
