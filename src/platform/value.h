#pragma once
// A typed value of the defaults store and the keyed archive. The kinds are
// kept apart: a Boolean is not a number, an integer is not a real, a text is
// not data. An archived object (a class name with keyed values) is a kind of
// its own.
//
// Values are plain data: copyable, comparable, no shared state.
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace norvale::platform {

class Value;
using Data = std::vector<std::uint8_t>;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;

struct ArchivedObject {
  std::string className;
  Dictionary values;
  bool operator==(const ArchivedObject&) const;
};

class Value {
 public:
  enum class Kind { boolean, integer, real, text, data, array, dictionary, object };

  Value() : v_(false) {}
  Value(bool b) : v_(b) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Data d) : v_(std::move(d)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Dictionary d) : v_(std::move(d)) {}
  Value(ArchivedObject o) : v_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }

  // The value when it is of that kind; none otherwise.
  std::optional<bool> boolean() const { return get<bool>(); }
  std::optional<std::int64_t> integer() const { return get<std::int64_t>(); }
  std::optional<double> real() const { return get<double>(); }
  std::optional<std::string> text() const { return get<std::string>(); }
  std::optional<Data> data() const { return get<Data>(); }
  std::optional<Array> array() const { return get<Array>(); }
  std::optional<Dictionary> dictionary() const { return get<Dictionary>(); }
  std::optional<ArchivedObject> object() const { return get<ArchivedObject>(); }

  // Borrowing form: a pointer to the held value of type T, or nullptr.
  template <class T>
  const T* getIf() const {
    return std::get_if<T>(&v_);
  }

  bool operator==(const Value& other) const { return v_ == other.v_; }

  // JSON form, kinds preserved: Booleans, integers, reals (always written with
  // a fraction or exponent), texts and arrays as themselves; a dictionary as an
  // object whose keys starting with "$" gain one more "$"; data as
  // {"$data": base64}; a non-finite real as {"$real": "nan"|"inf"|"-inf"}; an
  // archived object as {"$class": name, "$values": {...}}.
  nlohmann::json toJson() const;
  // The inverse; none for JSON no value of ours writes (null, a malformed
  // tagged object, nesting deeper than kMaxDepth).
  static std::optional<Value> fromJson(const nlohmann::json& json);
  static constexpr int kMaxDepth = 200;

 private:
  static std::optional<Value> fromJson(const nlohmann::json& json, int depth);
  static std::optional<Dictionary> dictionaryFromJson(const nlohmann::json& json, int depth);
  template <class T>
  std::optional<T> get() const {
    if (auto* p = std::get_if<T>(&v_)) return *p;
    return std::nullopt;
  }
  std::variant<bool, std::int64_t, double, std::string, Data, Array, Dictionary, ArchivedObject> v_;
};

}  // namespace norvale::platform
