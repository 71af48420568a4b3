#pragma once
// Records of a network diagnosis: tasks (a named service, its countries, how
// its addresses are reached, the addresses and a progress state), the task
// list and the result of probing one service. Unlike most cloud records the
// task fields are not optional: a missing key, null, or a value of another
// kind leaves the initial value. The progress state has no raw value and is
// never read from JSON. Plain values; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::messages {

using cloud::field;

enum class DiagnoseConnectType { http, websocket };
// Exactly "http" or "wss"; none otherwise.
std::optional<DiagnoseConnectType> diagnoseConnectTypeFromRaw(std::string_view raw);
std::string_view rawValue(DiagnoseConnectType value);

enum class DiagnoseStatus { waiting, diagnosing, attention, successed, failed };

struct DiagnoseServiceModel : cloud::ResultModel {
  std::string serviceUrl;
  bool requestAcc = false;
  static constexpr auto fields() {
    return std::make_tuple(field("serviceUrl", &DiagnoseServiceModel::serviceUrl),
                           field("requestAcc", &DiagnoseServiceModel::requestAcc));
  }
};

struct DiagnoseTaskModel : cloud::ResultModel {
  std::string serviceName;
  std::string countries;
  DiagnoseConnectType connectType = DiagnoseConnectType::http;
  std::vector<DiagnoseServiceModel> services;
  DiagnoseStatus status = DiagnoseStatus::waiting;
  static constexpr auto fields() {
    using M = DiagnoseTaskModel;
    return std::make_tuple(field("serviceName", &M::serviceName), field("countries", &M::countries),
                           field("connectType", &M::connectType), field("services", &M::services));
  }
};

struct DiagnoseTasksModel : cloud::ResultModel {
  std::vector<DiagnoseTaskModel> diagnoseServices;
  static constexpr auto fields() {
    return std::make_tuple(field("diagnoseServices", &DiagnoseTasksModel::diagnoseServices));
  }
};

struct DiagnoseModel : cloud::ResultModel {
  std::optional<std::string> service;
  bool ok = false;
  static constexpr auto fields() {
    return std::make_tuple(field("service", &DiagnoseModel::service), field("ok", &DiagnoseModel::ok));
  }
};

}  // namespace norvale::messages

namespace norvale::cloud::mapping_detail {

// The connect type travels as its raw text.
template <>
struct Codec<messages::DiagnoseConnectType> {
  template <class J>
  static bool decode(const J& j, messages::DiagnoseConnectType& out) {
    if (!j.is_string()) return false;
    auto value = messages::diagnoseConnectTypeFromRaw(j.template get_ref<const std::string&>());
    if (!value) return false;
    out = *value;
    return true;
  }
  static std::optional<OrderedJson> encode(messages::DiagnoseConnectType value) {
    return OrderedJson(std::string(messages::rawValue(value)));
  }
};

}  // namespace norvale::cloud::mapping_detail
