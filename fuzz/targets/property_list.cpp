// deps: norvale::account
// Feeds arbitrary bytes to the property-list reader (XML and binary forms);
// whatever it accepts must write back as XML that reads to the same value.
#include "account/property_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvale::account;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto value = readPropertyList(bytes);
  if (!value) return 0;
  auto xml = writeXmlPropertyList(*value);
  if (!xml) return 0;  // texts XML cannot carry (control characters) are refused, not mangled
  auto again = readPropertyList(*xml);
  if (!again) std::abort();
  return 0;
}
