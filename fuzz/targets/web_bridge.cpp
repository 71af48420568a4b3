// deps: norvale::messages
// Arbitrary bytes as a web page's bridge message: reading never throws or
// faults, the two questions agree with the parameters read, and a message
// written back reads back to the same text.
#include "messages/web_bridge.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cloud/json_mapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace norvale;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = cloud::recordFromText<messages::WebBridgeParamsModel>(text);
  if (!message) return 0;
  if (message->subsSuccess() != (message->param && message->param->status == std::string("ok"))) std::abort();
  if (message->toOutBrowser() && message->param->mode != std::string("1")) std::abort();
  const std::string written = cloud::recordToText(*message);
  auto again = cloud::recordFromText<messages::WebBridgeParamsModel>(written);
  if (!again || cloud::recordToText(*again) != written) std::abort();
  return 0;
}
