/*
 * Reads and edits profile files of "[section]" and "key=value" lines, and appends timestamped
 * lines to an hourly log file. Readers scan line by line through Classify, and each section header
 * switches matching on or off for the key lines after it. WriteProfileItem and RemoveProfileItem
 * both go through EditProfileItem. It copies the file into a fresh temporary file from CreateTemp,
 * changing one key on the way, and ReplaceWith then puts that copy in the file's place. PPPP_Log
 * is independent of the rest and is gated by PPPP_LOG_OFF.
 */
#include "p2p/profile_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <strings.h>
#include <unistd.h>

namespace norvale::p2p {

int PPPP_LOG_OFF = 0;

namespace {

// A line longer than this is split by fgets, and each piece is classified on its own.
constexpr size_t kLineSize = 2048;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// What one profile line is, judged on its trimmed text.
struct Line {
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string name;   // section or key
  std::string value;  // key lines
};

Line Classify(const char* raw) {
  // Copied first because trim and the parsing below write into the text.
  char copy[kLineSize];
  std::snprintf(copy, sizeof(copy), "%s", raw);
  char* t = trim(copy);
  Line line;
  const size_t len = std::strlen(t);
  // Trimmed lines under 3 characters never count, so "a=" or "[]" are ignored, as are "#" comment
  // lines.
  if (len < 3 || t[0] == '#') return line;
  if (t[0] == '[' && t[len - 1] == ']') {
    t[len - 1] = '\0';
    line.kind = Line::kSection;
    line.name = trim(t + 1);
    return line;
  }
  // Only the first '=' splits, so "x = y = z" gives name "x" and value "y = z".
  char* eq = std::strchr(t, '=');
  if (eq == nullptr) return line;
  *eq = '\0';
  line.kind = Line::kKey;
  line.name = trim(t);
  line.value = trim(eq + 1);
  return line;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
}

// A fresh temporary file in the temporary folder; its path in *path.
File CreateTemp(std::string* path) {
  std::string pattern = TempFolder() + "/~conf.XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  *path = pattern;
  FILE* f = fdopen(fd, "w");
  if (f == nullptr) {
    close(fd);
    unlink(pattern.c_str());
  }
  return File(f);
}

// Puts the temporary file's content in place of the file: a rename where the
// two share a file system, else a copy.
bool ReplaceWith(const std::string& temp, const char* path) {
  if (std::rename(temp.c_str(), path) == 0) return true;
  // Any failure other than crossing file systems removes the temporary file and reports false.
  if (errno != EXDEV) {
    unlink(temp.c_str());
    return false;
  }
  File in(std::fopen(temp.c_str(), "rb"));
  File out(std::fopen(path, "wb"));
  bool ok = in && out;
  char buf[4096];
  size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof(buf), in.get())) > 0)
    ok = std::fwrite(buf, 1, n, out.get()) == n;
  // The temporary file is removed whether or not the copy succeeded.
  unlink(temp.c_str());
  return ok;
}

}  // namespace

char* trim(char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  size_t len = std::strlen(text);
  while (len > 0 && std::strchr(" \t\r\n", text[len - 1]) != nullptr) text[--len] = '\0';
  return text;
}

char* myrindex(char* text, char c) { return std::strrchr(text, c); }

// Returns on the first matching key in any matching section. A repeated section header turns
// matching back on. An EOF result from vsscanf is reported as 0 converted values.
int GetProfileItem(const char* path, const char* section, const char* key, const char* scan_format, ...) {
  File f(std::fopen(path, "r"));
  if (!f) return -1;
  char raw[kLineSize];
  bool in_section = false;
  while (std::fgets(raw, sizeof(raw), f.get()) != nullptr) {
    const Line line = Classify(raw);
    if (line.kind == Line::kSection) {
      in_section = SameName(line.name, section);
    } else if (in_section && line.kind == Line::kKey && SameName(line.name, key)) {
      va_list args;
      va_start(args, scan_format);
      const int n = std::vsscanf(line.value.c_str(), scan_format, args);
      va_end(args);
      return n < 0 ? 0 : n;
    }
  }
  return 0;
}

int GetProfileSection(const char* path, const char* section, char* out, size_t capacity) {
  File f(std::fopen(path, "r"));
  if (!f) return -1;
  if (out != nullptr && capacity > 0) out[0] = '\0';
  size_t used = 0;
  char raw[kLineSize];
  bool in_section = false;
  bool found = false;
  while (std::fgets(raw, sizeof(raw), f.get()) != nullptr) {
    const Line line = Classify(raw);
    if (line.kind == Line::kSection) {
      in_section = SameName(line.name, section);
      // A matching header counts as found even when the section has no keys.
      found = found || in_section;
    } else if (in_section && line.kind == Line::kKey && out != nullptr && used + 1 < capacity) {
      const int n = std::snprintf(out + used, capacity - used, "%s %s %s\n", section, line.name.c_str(),
                                  line.value.c_str());
      // Truncated output is clamped: with capacity 10, a 15-character entry leaves used at 9,
      // which is the end of the buffer.
      used = n < 0 ? used : std::min(capacity - 1, used + static_cast<size_t>(n));
    }
  }
  return found ? 1 : 0;
}

namespace {

// Copies the file through a temporary one with `key` of `section` set to
// `value`, or taken out where `value` is null, and puts the copy in its place.
// A copy that cannot be written in full leaves the file as it was.
int EditProfileItem(const char* path, const char* section, const char* key, const char* value) {
  File in(std::fopen(path, "r"));
  if (!in) return -2;
  std::string temp;
  File out = CreateTemp(&temp);
  if (!out) return -1;
  char raw[kLineSize];
  bool in_section = false;
  bool done = false;
  while (std::fgets(raw, sizeof(raw), in.get()) != nullptr) {
    if (!done) {
      const Line line = Classify(raw);
      if (line.kind == Line::kSection) {
        if (in_section && value != nullptr) {  // the section ends without the key
          std::fprintf(out.get(), "%s=%s\n", key, value);
          done = true;
        }
        in_section = SameName(line.name, section);
      } else if (in_section && line.kind == Line::kKey && SameName(line.name, key)) {
        if (value != nullptr) std::fprintf(out.get(), "%s=%s\n", key, value);
        done = true;
        continue;
      }
    }
    std::fputs(raw, out.get());
  }
  if (!done && value != nullptr) {
    if (!in_section) std::fprintf(out.get(), "[%s]\n", section);
    std::fprintf(out.get(), "%s=%s\n", key, value);
  }
  // The input is closed before the file is replaced.
  in.reset();
  // A failed flush discards the temporary file and leaves the original untouched.
  if (std::fflush(out.get()) != 0) {
    unlink(temp.c_str());
    return -2;
  }
  out.reset();
  return ReplaceWith(temp, path) ? 0 : -2;
}

}  // namespace

int WriteProfileItem(const char* path, const char* section, const char* key, const char* print_format, ...) {
  char value[kLineSize];
  va_list args;
  va_start(args, print_format);
  // Values longer than 2047 characters are cut.
  std::vsnprintf(value, sizeof(value), print_format, args);
  va_end(args);
  return EditProfileItem(path, section, key, value);
}

int RemoveProfileItem(const char* path, const char* section, const char* key) {
  return EditProfileItem(path, section, key, nullptr);
}

void PPPP_Log(const char* folder, const char* format, ...) {
  if (PPPP_LOG_OFF != 0 || folder == nullptr || format == nullptr) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char path[512];
  // The file is named from local day and hour, so the 5th at 14h writes "0514.log", and the same
  // name recurs each month.
  std::snprintf(path, sizeof(path), "%s/%02d%02d.log", folder, local.tm_mday, local.tm_hour);
  char line[256];
  const int head =
      std::snprintf(line, sizeof(line), "[%04d-%02d-%02d %02d:%02d:%02d]Loging - ", local.tm_year + 1900,
                    local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  va_list args;
  va_start(args, format);
  // The message fills what the 256-byte line leaves after the timestamp head.
  std::vsnprintf(line + head, sizeof(line) - static_cast<size_t>(head), format, args);
  va_end(args);
  File f(std::fopen(path, "a"));
  if (f) std::fprintf(f.get(), "%s\n", line);
}

}  // namespace norvale::p2p
