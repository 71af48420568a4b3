/*
 * Parses machine-id text into an upper-case dashed UUID and caches the result of reading one file
 * behind a mutex. The test hook swaps the path and clears the cache, so the next machineId() reads
 * the file again.
 */
#include "platform/machine_id.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>

namespace norvale::platform {
namespace {

constexpr size_t kMaxFileBytes = 4096;

struct Cache {
  std::mutex mutex;
  std::filesystem::path path = "/etc/machine-id";
  bool loaded = false;
  std::optional<std::string> id;
};

Cache& cache() {
  static auto* c = new Cache();
  return *c;
}

}  // namespace

std::optional<std::string> machineIdFromText(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end != 32) return std::nullopt;
  std::string id;
  id.reserve(36);
  for (size_t i = 0; i < 32; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isxdigit(c)) return std::nullopt;
    // Dashes go before digits 8, 12, 16 and 20, giving the 8-4-4-4-12 form of 36 characters.
    if (i == 8 || i == 12 || i == 16 || i == 20) id.push_back('-');
    id.push_back(static_cast<char>(std::toupper(c)));
  }
  return id;
}

std::optional<std::string> readMachineId(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Reads at most 4096 bytes; gcount then shrinks the buffer to the bytes actually read.
  std::string text(kMaxFileBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return machineIdFromText(text);
}

std::optional<std::string> machineId() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  if (!c.loaded) {
    // A failed read is cached as well, so machineId() keeps returning none until the path is set
    // again.
    c.id = readMachineId(c.path);
    c.loaded = true;
  }
  return c.id;
}

void setMachineIdPathForTesting(std::filesystem::path path) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.path = std::move(path);
  c.loaded = false;
  c.id.reset();
}

}  // namespace norvale::platform
