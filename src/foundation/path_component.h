#pragma once
// Cloud-supplied names (camera ids, user names) become path components only
// when they are safe: not empty, no "/" or "\" separator, no NUL, and no
// leading dot (which also rules out "." and ".."). Pure; any thread.
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace norvale {

bool isSafePathComponent(std::string_view name);

// `name` appended to `path` as one more component, with one "/" between them.
std::string joinPath(std::string_view path, std::string_view name);

// The names of new files stamped with the local time to the second
// (snapshots, recordings): `stem` + `extension` in `folder`, or, when a file
// of that name exists or the name was already handed out in the same
// second, the stem with "-2", "-3", ... before the extension. Names are
// handed out before their file exists (a recorder opens it later), so the
// names of the current second are remembered as well. Any thread.
class StampedFileNames {
 public:
  // `second` names the current second; names of another second are forgotten.
  std::string next(const std::string& folder, const std::string& stem, const std::string& extension,
                   const std::string& second);

 private:
  std::mutex mutex_;
  std::set<std::string> handedOut_;
  std::string second_;
};

}  // namespace norvale
