#pragma once
// Reply records of the portal's system messages: the status
// ("v1/sysmsg-status"), the list ("v1/sysmsg-list") and one message
// ("v1/sysmsg-gotone"), with the derived answers a message view needs. Only
// the first entry of a list is ever consulted. JSON keys equal the names.
// Plain values; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cloud/result_model.h"

namespace norvale::messages {

using cloud::field;

// How a message opens.
enum class PopActionEnum { Web, InApp, None };
std::optional<PopActionEnum> popActionFromRaw(std::string_view raw);
std::string_view rawValue(PopActionEnum value);

// Where a message leads inside the application.
enum class MessagePushAction {
  PurchaseCloudStorage,
  AboutCloudStorage,
  SystemMessage,
  MallHome,
  CloudStorageHome
};
std::optional<MessagePushAction> messagePushActionFromRaw(std::string_view raw);
std::string_view rawValue(MessagePushAction value);

struct SystemImageModel : cloud::ResultModel {
  std::optional<std::string> _id;
  std::optional<std::string> url;
  std::optional<std::string> tags;
  static constexpr auto fields() {
    using M = SystemImageModel;
    return std::make_tuple(field("_id", &M::_id), field("url", &M::url), field("tags", &M::tags));
  }
};

struct SystemMsgModel : cloud::ResultModel {
  std::optional<std::string> locale, langCode, countryCode, appVendorCode, category, type, title, content;
  std::optional<std::vector<SystemImageModel>> images, avs, acts;
  std::optional<std::string> params;
  std::optional<std::string> cts;  // milliseconds since 1970

  static constexpr auto fields() {
    using M = SystemMsgModel;
    return std::make_tuple(
        field("locale", &M::locale), field("langCode", &M::langCode), field("countryCode", &M::countryCode),
        field("appVendorCode", &M::appVendorCode), field("category", &M::category), field("type", &M::type),
        field("title", &M::title), field("content", &M::content), field("images", &M::images),
        field("avs", &M::avs), field("acts", &M::acts), field("params", &M::params), field("cts", &M::cts));
  }

  // The first picture's address.
  std::optional<std::string> detailImageUrl() const;
  // The first action's link, when it is exactly one of the in-app targets.
  std::optional<MessagePushAction> actionUrl() const;
  // The first action's opening mode; None when there is none or it is unknown.
  PopActionEnum popAction() const;
  // `cts` as local "yyyy.MM.dd HH:mm", the milliseconds truncated toward zero.
  std::optional<std::string> createDate() const;
};

struct SystemMsgListModel : cloud::ResultModel {
  std::optional<std::vector<SystemMsgModel>> messages;
  static constexpr auto fields() { return std::make_tuple(field("messages", &SystemMsgListModel::messages)); }
};

struct SysMsgGoModel : cloud::ResultModel {
  std::optional<SystemMsgModel> message;
  static constexpr auto fields() { return std::make_tuple(field("message", &SysMsgGoModel::message)); }
};

struct SystemMsgStatusModel : cloud::ResultModel {
  std::optional<std::string> status;  // "1": a new message waits
  std::optional<std::string> latest;
  static constexpr auto fields() {
    return std::make_tuple(field("status", &SystemMsgStatusModel::status),
                           field("latest", &SystemMsgStatusModel::latest));
  }

  bool haveNewMessage() const { return status == "1"; }
};

}  // namespace norvale::messages
