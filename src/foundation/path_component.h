#pragma once
// Cloud-supplied names (camera ids, user names) become path components only
// when they are safe: not empty, no "/" or "\" separator, no NUL, and no
// leading dot (which also rules out "." and ".."). Pure; any thread.
#include <string>
#include <string_view>

namespace norvale {

bool isSafePathComponent(std::string_view name);

// `name` appended to `path` as one more component, with one "/" between them.
std::string joinPath(std::string_view path, std::string_view name);

}  // namespace norvale
