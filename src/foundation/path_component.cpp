#include "foundation/path_component.h"

namespace norvale {

bool isSafePathComponent(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string joinPath(std::string_view path, std::string_view name) {
  if (path.empty()) return std::string(name);
  std::string out(path);
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace norvale
