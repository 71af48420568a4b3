#pragma once
// The data block of a keyed device operation: the values its caller passes,
// in the order of its row's keys (cloud/cloud_operations.h), each written as it
// goes on the wire. An absent optional leaves its key out; a record is
// written by name through the one mapping; anything else JSON can hold is
// taken as it is. Pure; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cloud/json_mapping.h"
#include "devices/device_operations.h"

namespace norvale::devices {
namespace operation_data_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsRecordList : std::false_type {};
template <class T>
struct IsRecordList<std::vector<T>> : std::bool_constant<cloud::Record<T>> {};

template <class T>
cloud::OrderedJson wireValue(const T& value) {
  if constexpr (cloud::Record<T>) {
    return cloud::recordToJson(value);
  } else if constexpr (IsRecordList<T>::value) {
    cloud::OrderedJson out = cloud::OrderedJson::array();
    for (const auto& e : value) out.push_back(cloud::recordToJson(e));
    return out;
  } else {
    return cloud::OrderedJson(value);
  }
}

template <class T>
void put(cloud::OrderedJson& data, std::string_view key, const T& value) {
  if constexpr (IsOptional<T>::value) {
    if (value) data[std::string(key)] = wireValue(*value);
  } else {
    data[std::string(key)] = wireValue(value);
  }
}

}  // namespace operation_data_detail

// {row.keys[0]: values[0], row.keys[1]: values[1], ...}; one value per key.
template <DeviceOp Op, class... Values>
cloud::OrderedJson operationData(const Values&... values) {
  constexpr const cloud::CloudOperation& row = cloud::cloudOperation(Op);
  static_assert(sizeof...(Values) == cloud::dataKeyCount(row), "one value for each data key of the row");
  cloud::OrderedJson data = cloud::OrderedJson::object();
  std::size_t i = 0;
  (operation_data_detail::put(data, row.keys[i++], values), ...);
  return data;
}

}  // namespace norvale::devices
