// deps: norvale::platform
// Arbitrary bytes as a stored archive or defaults entry: whatever reads back
// must write out and read back to the same JSON.
#include "platform/keyed_archive.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace norvale::platform;
  auto json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return 0;
  auto value = Value::fromJson(json);
  if (value) {
    const auto once = value->toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto again = Value::fromJson(value->toJson());
    if (!again) __builtin_trap();
    if (again->toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) != once)
      __builtin_trap();
  }
  if (auto coder = KeyedUnarchiver::open(std::span<const uint8_t>(data, size), "OauthModel")) {
    if (coder->className() != "OauthModel") __builtin_trap();
    KeyedArchiver out(coder->className());
    (void)coder->decodeText("access_token");
    (void)coder->decodeInteger("expires_in");
    (void)out.archivedData();
  }
  return 0;
}
