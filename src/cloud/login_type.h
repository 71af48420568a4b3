#pragma once
// How an account signs in, with the raw values the session store keeps.

#include <optional>
#include <string_view>

namespace norvale::cloud {

enum class LoginType {
  moblie,  // phone number (the service's spelling)
  email,
  apple,  // a linked Apple ID
};

// "1", "2", "3".
constexpr std::string_view rawValue(LoginType type) {
  switch (type) {
    case LoginType::moblie:
      return "1";
    case LoginType::email:
      return "2";
    case LoginType::apple:
      return "3";
  }
  return "2";
}

// Exactly "1", "2" or "3"; none for any other text.
constexpr std::optional<LoginType> loginTypeFromRaw(std::string_view raw) {
  if (raw == "1") return LoginType::moblie;
  if (raw == "2") return LoginType::email;
  if (raw == "3") return LoginType::apple;
  return std::nullopt;
}

}  // namespace norvale::cloud
