/*
 * Turns a KeyedArchiver's object into compact JSON bytes and parses bytes back into a
 * KeyedUnarchiver, rejecting bytes of another class. decode returns one stored value as it is.
 */
#include "platform/keyed_archive.h"

namespace norvale::platform {

Data KeyedArchiver::archivedData() const {
  // An indent of -1 writes compact JSON. The replace handler writes U+FFFD for invalid UTF-8
  // instead of throwing.
  std::string text = Value(object_).toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return Data(text.begin(), text.end());
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::open(std::span<const std::uint8_t> bytes,
                                                     std::string_view className) {
  // With exceptions off, malformed input yields a discarded value, so bad bytes give none instead
  // of throwing.
  auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::nullopt;
  auto value = Value::fromJson(json);
  if (!value) return std::nullopt;
  const ArchivedObject* object = value->getIf<ArchivedObject>();
  if (!object || object->className != className) return std::nullopt;
  return KeyedUnarchiver(*object);
}

std::optional<Value> KeyedUnarchiver::decode(std::string_view key) const {
  auto it = object_.values.find(key);
  if (it == object_.values.end()) return std::nullopt;
  return it->second;
}

}  // namespace norvale::platform
