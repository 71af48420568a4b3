/*
 * Turns the stored transaction time into local display text.
 */
#include "store/transaction_records.h"

#include "foundation/date_helpers.h"

namespace norvale::store {

std::optional<std::string> TransactionModel::transactionStartTime() const {
  if (!transactionTime) return std::nullopt;
  // Any parse failure of the fixed pattern yields no timestamp and so no display text.
  const auto seconds = toTimeStamp(*transactionTime, "yyyy-MM-dd'T'HH:mm:ssZ");
  if (!seconds) return std::nullopt;
  return toDate(*seconds, "yyyy-MM-dd HH:mm:ss");
}

}  // namespace norvale::store
