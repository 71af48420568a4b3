#pragma once
// The reply of the store portal's transaction list: the payments booked
// against one order, each with the store's summary and a detail record whose
// keys are snake_case. Every field starts absent; amounts and times are text.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::store {

struct AmountDesModel : cloud::ResultModel {
  std::optional<std::string> currency;
  std::optional<std::string> value;

  static constexpr auto fields() {
    return std::make_tuple(cloud::field("currency", &AmountDesModel::currency),
                           cloud::field("value", &AmountDesModel::value));
  }
};

struct TransactionDesModel : cloud::ResultModel {
  std::shared_ptr<const AmountDesModel> amount;
  std::shared_ptr<const AmountDesModel> fee_amount;
  std::shared_ptr<const AmountDesModel> net_amount;
  std::optional<std::string> payer_email;
  std::optional<std::string> payer_name;
  std::optional<std::string> status;
  std::optional<std::string> time_stamp;
  std::optional<std::string> time_zone;
  std::optional<std::string> transaction_id;
  std::optional<std::string> transaction_type;

  static constexpr auto fields() {
    using M = TransactionDesModel;
    using cloud::field;
    return std::make_tuple(
        field("amount", &M::amount), field("fee_amount", &M::fee_amount), field("net_amount", &M::net_amount),
        field("payer_email", &M::payer_email), field("payer_name", &M::payer_name),
        field("status", &M::status), field("time_stamp", &M::time_stamp), field("time_zone", &M::time_zone),
        field("transaction_id", &M::transaction_id), field("transaction_type", &M::transaction_type));
  }
};

struct TransactionModel : cloud::ResultModel {
  std::optional<std::string> uid;
  std::optional<std::string> agreementId;
  std::optional<std::string> planName;
  std::optional<std::string> transactionId;
  std::optional<std::string> status;
  std::optional<std::string> amountCurrency;
  std::optional<std::string> amountValue;
  std::optional<std::string> transactionTs;
  std::optional<std::string> transactionTime;  // "yyyy-MM-dd'T'HH:mm:ssZ"
  std::optional<std::string> transactionDate;
  std::shared_ptr<const TransactionDesModel> transaction;

  static constexpr auto fields() {
    using M = TransactionModel;
    using cloud::field;
    return std::make_tuple(
        field("uid", &M::uid), field("agreementId", &M::agreementId), field("planName", &M::planName),
        field("transactionId", &M::transactionId), field("status", &M::status),
        field("amountCurrency", &M::amountCurrency), field("amountValue", &M::amountValue),
        field("transactionTs", &M::transactionTs), field("transactionTime", &M::transactionTime),
        field("transactionDate", &M::transactionDate), field("transaction", &M::transaction));
  }

  // The transaction time as local "yyyy-MM-dd HH:mm:ss" in the current time
  // zone (the zone written in the text decides the instant); none when the
  // time is absent or has another shape.
  std::optional<std::string> transactionStartTime() const;
};

struct TransactionsModel : cloud::ResultModel {
  std::optional<std::vector<TransactionModel>> transactions;

  static constexpr auto fields() {
    return std::make_tuple(cloud::field("transactions", &TransactionsModel::transactions));
  }
};

}  // namespace norvale::store
