/*
 * Replaces a file atomically through a temporary beside it: writeAll pushes the whole contents
 * through partial writes, and writeFileAtomically creates the folder, writes and syncs a mkstemp
 * file there, renames it over the target, then syncs the folder so the rename itself is durable.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace norvale::platform {
namespace {

bool writeAll(int fd, std::string_view contents) {
  const char* p = contents.data();
  std::size_t left = contents.size();
  // write may take fewer bytes than asked, so it loops until all is written, retrying on EINTR;
  // any other error fails.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents) {
  std::error_code ec;
  // A bare file name has an empty parent; "." keeps the temporary in the same folder, and so on
  // the same file system as the target, which the rename needs.
  const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;

  // For settings.json this is .settings.json.XXXXXX, the six X's replaced by mkstemp with a unique
  // suffix.
  std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp made it readable by its owner only, as the store may hold private values.
  bool ok = writeAll(fd, contents) && ::fsync(fd) == 0;
  // close runs even when writing failed, so the descriptor is always released; its error also
  // counts as failure.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // A failed folder sync is ignored: the rename has already happened and true is returned.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace norvale::platform
