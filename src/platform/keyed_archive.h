#pragma once
// The typed keyed archive: an object is archived as its class name plus
// values under text keys (the kinds of platform/value.h, nested archived
// objects included), stored as JSON bytes. Reading back checks the class
// name: bytes of another class, or bytes that are no archive, give none.
//
// A class takes part by providing
//   static constexpr std::string_view archiveClassName = "OauthModel";
//   void encodeWithCoder(KeyedArchiver& coder) const;
//   static T initWithCoder(const KeyedUnarchiver& coder);   // always a record
//
// Plain values; no shared state; any thread.
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace norvale::platform {

class KeyedArchiver;
class KeyedUnarchiver;

template <class T>
concept Archivable = requires(const T& t, KeyedArchiver& a, const KeyedUnarchiver& u) {
  { T::archiveClassName } -> std::convertible_to<std::string_view>;
  t.encodeWithCoder(a);
  { T::initWithCoder(u) } -> std::convertible_to<T>;
};

class KeyedArchiver {
 public:
  explicit KeyedArchiver(std::string className) { object_.className = std::move(className); }

  // Writes `value` under `key`, replacing an earlier one.
  void encode(std::string_view key, Value value) {
    object_.values.insert_or_assign(std::string(key), std::move(value));
  }
  // Writes an optional value; an absent one leaves the key out.
  template <class V>
  void encodeIfPresent(std::string_view key, const std::optional<V>& value) {
    if (value) encode(key, Value(*value));
  }
  // Writes a nested object in its own archived form.
  template <Archivable T>
  void encodeObject(std::string_view key, const T& object);
  // Writes a list of objects, each in its own archived form.
  template <Archivable T>
  void encodeObjects(std::string_view key, const std::vector<T>& objects);

  const ArchivedObject& object() const { return object_; }
  // The archive as bytes (UTF-8 JSON; text that is not UTF-8 is written with
  // U+FFFD in place of its bad bytes).
  Data archivedData() const;

 private:
  ArchivedObject object_;
};

class KeyedUnarchiver {
 public:
  explicit KeyedUnarchiver(ArchivedObject object) : object_(std::move(object)) {}

  // None when `bytes` are not an archive, or one of another class.
  static std::optional<KeyedUnarchiver> open(std::span<const std::uint8_t> bytes, std::string_view className);

  const std::string& className() const { return object_.className; }
  bool containsValueForKey(std::string_view key) const { return object_.values.contains(key); }

  // The value under `key`; none when missing.
  std::optional<Value> decode(std::string_view key) const;
  // The value when it is of that kind; none when missing or of another kind.
  std::optional<bool> decodeBool(std::string_view key) const { return as(key, &Value::boolean); }
  std::optional<std::int64_t> decodeInteger(std::string_view key) const { return as(key, &Value::integer); }
  std::optional<double> decodeReal(std::string_view key) const { return as(key, &Value::real); }
  std::optional<std::string> decodeText(std::string_view key) const { return as(key, &Value::text); }
  std::optional<Data> decodeData(std::string_view key) const { return as(key, &Value::data); }
  std::optional<Array> decodeArray(std::string_view key) const { return as(key, &Value::array); }
  std::optional<Dictionary> decodeDictionary(std::string_view key) const {
    return as(key, &Value::dictionary);
  }
  // A nested object of class T; none when missing or of another class.
  template <Archivable T>
  std::optional<T> decodeObject(std::string_view key) const;
  // A list of objects of class T; none when missing, not a list, or when any
  // element is not an object of class T.
  template <Archivable T>
  std::optional<std::vector<T>> decodeObjects(std::string_view key) const;

 private:
  template <class R>
  std::optional<R> as(std::string_view key, std::optional<R> (Value::*get)() const) const {
    auto it = object_.values.find(key);
    if (it == object_.values.end()) return std::nullopt;
    return (it->second.*get)();
  }
  ArchivedObject object_;
};

// An object in archived form.
template <Archivable T>
ArchivedObject archiveObject(const T& object) {
  KeyedArchiver coder{std::string(T::archiveClassName)};
  object.encodeWithCoder(coder);
  return coder.object();
}

// An object from its archived form; none when it is of another class.
template <Archivable T>
std::optional<T> unarchiveObject(const Value& value) {
  const ArchivedObject* object = value.getIf<ArchivedObject>();
  if (!object || object->className != T::archiveClassName) return std::nullopt;
  return T::initWithCoder(KeyedUnarchiver(*object));
}

// Root-object form: the archive's bytes, and back with the class check.
template <Archivable T>
Data archivedDataWithRootObject(const T& object) {
  KeyedArchiver coder{std::string(T::archiveClassName)};
  object.encodeWithCoder(coder);
  return coder.archivedData();
}

template <Archivable T>
std::optional<T> unarchiveObjectWithData(std::span<const std::uint8_t> bytes) {
  auto coder = KeyedUnarchiver::open(bytes, T::archiveClassName);
  if (!coder) return std::nullopt;
  return T::initWithCoder(*coder);
}

template <Archivable T>
void KeyedArchiver::encodeObject(std::string_view key, const T& object) {
  encode(key, Value(archiveObject(object)));
}

template <Archivable T>
void KeyedArchiver::encodeObjects(std::string_view key, const std::vector<T>& objects) {
  Array list;
  list.reserve(objects.size());
  for (const auto& o : objects) list.emplace_back(archiveObject(o));
  encode(key, Value(std::move(list)));
}

template <Archivable T>
std::optional<T> KeyedUnarchiver::decodeObject(std::string_view key) const {
  auto it = object_.values.find(key);
  if (it == object_.values.end()) return std::nullopt;
  return unarchiveObject<T>(it->second);
}

template <Archivable T>
std::optional<std::vector<T>> KeyedUnarchiver::decodeObjects(std::string_view key) const {
  auto it = object_.values.find(key);
  if (it == object_.values.end()) return std::nullopt;
  const Array* list = it->second.getIf<Array>();
  if (!list) return std::nullopt;
  std::vector<T> out;
  out.reserve(list->size());
  for (const auto& element : *list) {
    auto o = unarchiveObject<T>(element);
    if (!o) return std::nullopt;
    out.push_back(std::move(*o));
  }
  return out;
}

}  // namespace norvale::platform
