#pragma once
// The two HTTP methods of the cloud layer. Every cloud call is a POST except
// the network-diagnosis probe, which is a GET.

#include <optional>
#include <string_view>

namespace norvale::cloud {

enum class NetHTTPMethod { get, post };

// "get" or "post"; the raw value the method was built from.
constexpr std::string_view rawValue(NetHTTPMethod method) {
  return method == NetHTTPMethod::get ? "get" : "post";
}

// Exactly "get" or "post" (lower case); none for any other text.
constexpr std::optional<NetHTTPMethod> netHTTPMethodFromRaw(std::string_view raw) {
  if (raw == "get") return NetHTTPMethod::get;
  if (raw == "post") return NetHTTPMethod::post;
  return std::nullopt;
}

}  // namespace norvale::cloud
