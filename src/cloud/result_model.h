#pragma once
// The records every cloud reply is read into, and the reply envelope rules.
//
// Envelope: {"status": "ok", "result": ...} succeeds with a record (or a list),
// {"ok": 1} succeeds without one, anything else fails with "code" and
// "message". Replies are decoded on whatever thread delivers them; nothing
// here keeps state.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"

namespace norvale::cloud {

// Base of every cloud record. It has no fields; records declare theirs with
// a static fields() table (see json_mapping.h).
struct ResultModel {};

// The error value of every cloud operation. Both fields are always present.
class ErrorModel {
 public:
  static constexpr std::int64_t kUnknownCode = -1;
  static constexpr std::string_view kUnknownMessage = "server internal error";
  static constexpr std::string_view kNoModelMessage = "Server model is nil";

  ErrorModel(std::optional<std::int64_t> code, std::optional<std::string> message)
      : eCode(code.value_or(kUnknownCode)),
        eMessage(message ? std::move(*message) : std::string(kUnknownMessage)) {}

  std::int64_t eCode;
  std::string eMessage;
};

// Reply record of operations that report only success.
struct SuccessResultModel : ResultModel {
  bool value = false;
  static constexpr auto fields() { return std::make_tuple(field("value", &SuccessResultModel::value)); }
};

// Session codes the request core compares, and those it only declares.
enum SessionCode : std::int64_t {
  LogoutCode = 1008,
  BeingKicked = 1011,
  AccountRegionErrorCode = 1014,
  AccountUnregisterCode = 1015,
  IllegalParameter = 1100,
};

// The outcome of one reply: an error, or success with or without a record.
template <class R>
struct Reply {
  std::shared_ptr<R> record;
  std::optional<ErrorModel> error;
  bool ok() const { return !error.has_value(); }
};

template <class R>
struct ListReply {
  std::optional<std::vector<R>> list;
  std::optional<ErrorModel> error;
  bool ok() const { return !error.has_value(); }
};

namespace envelope_detail {

// Steps 1, 3 and 4 of the envelope rules, shared by parse and parseArr.
// Returns the error for a failed envelope, none for {"ok": 1}; the caller
// handles "status" "ok" first.
template <JsonValue J>
std::optional<ErrorModel> failureOf(const J& body) {
  if (auto ok = body.find("ok"); ok != body.end() && ok->is_number() && ok->template get<double>() == 1.0)
    return std::nullopt;
  std::optional<std::int64_t> code;
  if (auto c = body.find("code"); c != body.end() && (c->is_number_integer() || c->is_number_unsigned())) {
    std::int64_t v = 0;
    if (decodeValue(*c, v)) code = v;
  }
  std::optional<std::string> message;
  if (auto m = body.find("message"); m != body.end() && m->is_string())
    message = m->template get_ref<const std::string&>();
  return ErrorModel(code, std::move(message));
}

template <JsonValue J>
bool statusOk(const J& body) {
  auto s = body.find("status");
  return s != body.end() && s->is_string() && s->template get_ref<const std::string&>() == "ok";
}

}  // namespace envelope_detail

// Reads a reply body as one record of type R.
template <Record R, JsonValue J>
Reply<R> parse(const J& body) {
  if (!body.is_object()) return {nullptr, ErrorModel(-1, std::string(ErrorModel::kNoModelMessage))};
  if (envelope_detail::statusOk(body)) {
    auto result = body.find("result");
    if (result == body.end() || !result->is_object()) return {};
    auto record = std::make_shared<R>();
    fill(*record, *result);
    return {std::move(record), std::nullopt};
  }
  return {nullptr, envelope_detail::failureOf(body)};
}

// Reads a reply body as a list of records of type R. A "result" element that
// cannot become a record fails the whole reply rather than passing as an
// empty success.
template <Record R, JsonValue J>
ListReply<R> parseArr(const J& body) {
  if (!body.is_object()) return {std::nullopt, ErrorModel(-1, std::string(ErrorModel::kNoModelMessage))};
  if (envelope_detail::statusOk(body)) {
    auto result = body.find("result");
    if (result == body.end() || !result->is_array()) return {};
    std::vector<R> list;
    list.reserve(result->size());
    for (const auto& element : *result) {
      if (!element.is_object())
        return {std::nullopt, ErrorModel(-1, std::string(ErrorModel::kNoModelMessage))};
      R r{};
      fill(r, element);
      list.push_back(std::move(r));
    }
    return {std::move(list), std::nullopt};
  }
  return {std::nullopt, envelope_detail::failureOf(body)};
}

// The reply as it comes off the wire: a body that is not JSON fails with the
// HTTP status and the reader's description; JSON goes through the envelope.
struct BodyJson {
  std::optional<Json> json;
  std::optional<ErrorModel> error;
};
BodyJson readReplyBody(std::string_view body, long httpStatus);

}  // namespace norvale::cloud
