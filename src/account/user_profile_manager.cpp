/*
 * Lays out the signed-in user's folders and names the files the live view writes. Every outside
 * dependency (user name, base folders, clock, main queue) comes from a UserProfileEnvironment, and
 * completed fills its empty members with the application's own. One process-wide instance lives in
 * a slot guarded by a mutex. shareInstance builds it from the installed environment and runs
 * loadUserData, while setEnvironment and resetInstance empty the slot so the next call rebuilds
 * it. Path getters go through currentUser, which rejects unsafe names, and through ensureFolder.
 * renameVideoFileName posts a delayed job that moves the player's temp recordings using a copy of
 * the environment.
 */
#include "account/user_profile_manager.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "account/login.h"
#include "foundation/dlog.h"
#include "foundation/path_component.h"
#include "platform/folders.h"
#include "platform/main_queue.h"

namespace norvale::account {
namespace {

namespace fs = std::filesystem;

// In a player recording's name, this marker is followed by a stamp of kStreamRecordStampLength
// characters, and that stamp becomes the moved file's name.
constexpr const char* kStreamRecordMarker = "vlc-record-";
constexpr std::size_t kStreamRecordStampLength = 20;

// The mutex, the instance slot and the installed environment are function-local statics built on
// first use. The slot and environment are read or written only while instanceMutex is held.
std::mutex& instanceMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<UserProfileManager>& instanceSlot() {
  static std::shared_ptr<UserProfileManager> slot;
  return slot;
}
UserProfileEnvironment& installedEnvironment() {
  static UserProfileEnvironment env;
  return env;
}

UserProfileEnvironment completed(UserProfileEnvironment env) {
  if (!env.userName) env.userName = [] { return Login::curUsername(); };
  if (!env.documents) env.documents = [] { return platform::folders::dataDirectory(); };
  if (!env.pictures) env.pictures = [] { return platform::folders::picturesDirectory(); };
  if (!env.videos) env.videos = [] { return platform::folders::videosDirectory(); };
  if (!env.now) env.now = [] { return Date::now(); };
  if (!env.queue) env.queue = &platform::MainQueue::shared();
  return env;
}

// Creates the folder with its missing parents; logs and answers false on failure.
bool ensureFolder(const fs::path& folder) {
  // Checking first means an existing folder never reaches create_directories. The second
  // is_directory check catches a path that exists but is not a folder; if no error code was set,
  // the log then says "not a folder".
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    DLog("create dir error: " + (ec ? ec.message() : std::string("not a folder")), __FILE__, __func__,
         __LINE__);
    return false;
  }
  return true;
}

bool somethingAt(const fs::path& p) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling symlink still counts as something present
  // and blocks a move onto its name.
  return fs::exists(fs::symlink_status(p, ec));
}

std::string localTime(Date date, const char* format) {
  // Flooring drops fractions downward, so 12.9 becomes 12 and -0.5 becomes -1. strftime returns 0
  // when the text does not fit 64 bytes, which yields an empty string.
  const double whole = std::floor(date.seconds_since_1970);
  const std::time_t t = static_cast<std::time_t>(whole);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

}  // namespace

// Building the instance and laying out its folders both happen under the lock. Two threads asking
// at once therefore get the same instance, and loadUserData runs once for it.
std::shared_ptr<UserProfileManager> UserProfileManager::shareInstance() {
  std::lock_guard lock(instanceMutex());
  auto& slot = instanceSlot();
  if (!slot) {
    slot = std::make_shared<UserProfileManager>(installedEnvironment());
    slot->loadUserData();
  }
  return slot;
}

void UserProfileManager::resetInstance() {
  std::lock_guard lock(instanceMutex());
  instanceSlot().reset();
}

// Emptying the slot makes the next shareInstance use the new environment. Anyone still holding the
// old shared_ptr keeps the old instance and its environment.
void UserProfileManager::setEnvironment(UserProfileEnvironment environment) {
  std::lock_guard lock(instanceMutex());
  installedEnvironment() = std::move(environment);
  instanceSlot().reset();
}

UserProfileManager::UserProfileManager(UserProfileEnvironment environment)
    : env_(completed(std::move(environment))) {}

std::optional<std::string> UserProfileManager::currentUser() const {
  // The name is read anew on each call, so these paths follow a change of signed-in user, unlike
  // personalPath_.
  auto name = env_.userName();
  if (!name || !isSafePathComponent(*name)) return std::nullopt;
  return name;
}

void UserProfileManager::loadUserData() {
  // Cleared first, so a reload with no usable user name leaves no stale personal path behind.
  personalPath_.reset();
  const auto user = currentUser();
  if (!user) return;
  const fs::path personal = env_.documents() / *user;
  // Creating cover/temp also creates cover and the personal folder as parents. personalPath_ is
  // set even if creation fails, because ensureFolder only logs.
  ensureFolder(personal / "cover" / "temp");
  personalPath_ = personal.string();
  if (auto recordings = userFolder(env_.videos(), true)) ensureFolder(fs::path(*recordings) / ".temp");
  userFolder(env_.pictures(), true);
}

// <base>/Norvale/<current user>, created when asked.
std::optional<std::string> UserProfileManager::userFolder(const fs::path& base, bool create) const {
  const auto user = currentUser();
  if (!user) return std::nullopt;
  const fs::path folder = base / kFolderBrand / *user;
  if (create) ensureFolder(folder);
  return folder.string();
}

std::optional<std::string> UserProfileManager::cameraPreviewPath() {
  if (!personalPath_) return std::nullopt;
  const fs::path folder = fs::path(*personalPath_) / "cover";
  ensureFolder(folder);
  return folder.string();
}

std::optional<std::string> UserProfileManager::cameraPreviewPathTemp() {
  if (!personalPath_) return std::nullopt;
  const fs::path folder = fs::path(*personalPath_) / "cover" / "temp";
  ensureFolder(folder);
  return folder.string();
}

std::optional<std::string> UserProfileManager::cameraSnapPath() { return userFolder(env_.pictures(), true); }

std::optional<std::string> UserProfileManager::cameraVideoRecordPath() {
  return userFolder(env_.videos(), true);
}

std::optional<std::string> UserProfileManager::cameraVideoRecordTempPath() {
  // With create false, the recordings folder is not made separately here; ensureFolder on .temp
  // creates it as a parent when it is missing.
  auto recordings = userFolder(env_.videos(), false);
  if (!recordings) return std::nullopt;
  const fs::path folder = fs::path(*recordings) / ".temp";
  ensureFolder(folder);
  return folder.string();
}

std::string UserProfileManager::dateStringWithDate() const {
  return localTime(env_.now(), "%Y-%m-%d %H-%M-%S");
}

std::string UserProfileManager::snapshotDateString() const {
  return localTime(env_.now(), "%Y-%m-%d_%H%M%S");
}

std::string UserProfileManager::uniqueName(const std::string& folder, const std::string& stem,
                                           const std::string& extension) {
  // Besides the name parts, names_ receives the current second as a compact yyyyMMddHHmmss stamp,
  // independent of the format in the stem.
  return names_.next(folder, stem, extension, localTime(env_.now(), "%Y%m%d%H%M%S"));
}

std::optional<std::string> UserProfileManager::cameraVideoRecordPathWithFileName() {
  auto folder = cameraVideoRecordPath();
  if (!folder) return std::nullopt;
  return uniqueName(*folder, std::string(kFolderBrand) + "-record-" + dateStringWithDate(), ".mp4");
}

std::optional<std::string> UserProfileManager::cameraSnapFilePath() {
  auto folder = cameraSnapPath();
  if (!folder) return std::nullopt;
  return uniqueName(*folder, snapshotDateString(), ".jpg");
}

void UserProfileManager::renameVideoFileName() {
  // The instance may be reset before the second has passed; the work keeps its own copy.
  auto environment = env_;
  env_.queue->postAfter(std::chrono::seconds(1), [environment] {
    // A fresh manager built from the copied environment reads the user name when the job runs, so
    // the move targets whoever is signed in one second later.
    UserProfileManager worker(environment);
    if (auto user = worker.currentUser()) worker.moveStreamRecordings(*user);
  });
}

void UserProfileManager::moveStreamRecordings(const std::string& user) const {
  const fs::path recordings = env_.videos() / kFolderBrand / user;
  const fs::path temp = recordings / ".temp";
  std::error_code ec;
  std::vector<std::string> names;
  // Names are collected first, so the renames never change the folder while it is being iterated.
  // A missing or unreadable .temp sets ec, leaving the list empty so nothing moves.
  for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  for (const auto& name : names) {
    const auto at = name.find(kStreamRecordMarker);
    if (at == std::string::npos) continue;
    // from is at most name.size() because the marker was found inside name, so the subtraction
    // below cannot wrap. With the 11-character marker, a name ending in 19 stamp characters is
    // skipped, and one with 25 keeps only the first 20.
    const auto from = at + std::char_traits<char>::length(kStreamRecordMarker);
    if (name.size() - from < kStreamRecordStampLength) continue;
    const std::string stamp = name.substr(from, kStreamRecordStampLength);
    // The player writes ASCII stamps; a cut through a multi-byte character is no name.
    if (std::any_of(stamp.begin(), stamp.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      continue;
    const std::string target = std::string(kFolderBrand) + "-record-" + stamp + ".mov";
    // The target must be a safe single component (a stamp containing a separator fails) and must
    // not exist yet. A failed rename is ignored and the file stays in .temp.
    if (!isSafePathComponent(target) || somethingAt(recordings / target)) continue;
    std::error_code moveError;
    fs::rename(temp / name, recordings / target, moveError);
  }
}

}  // namespace norvale::account
