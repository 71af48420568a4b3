/*
 * Pairs each operation of the table with the record type its reply is decoded into, one
 * NORVALE_OPERATION_REPLY line per operation. Operations that decode a reply must appear here.
 */
#pragma once
// The reply records of the cloud-recording, memory-card and store-portal
// rows of the operation table (cloud/cloud_operations.h). Status rows
// (removals, unlinking a device) decode nothing and need no entry.
#include "cloud/cloud_operations.h"
#include "cloud/result_model.h"
#include "store/cloud_recording_records.h"
#include "store/orders_model.h"
#include "store/payment_records.h"
#include "store/plan_list_records.h"
#include "store/transaction_records.h"

namespace norvale::cloud {

// The plain, _ex and local forms of the video list and of the calendar share one record type, so
// all three decode alike. Orders that only confirm success use SuccessResultModel, and the three
// order requests decode into PayModel.
NORVALE_OPERATION_REPLY(getVideoList, store::CloudStorageGroupModel)
NORVALE_OPERATION_REPLY(getVideoList_ex, store::CloudStorageGroupModel)
NORVALE_OPERATION_REPLY(getLocalVideoList, store::CloudStorageGroupModel)
NORVALE_OPERATION_REPLY(getGroupVideoCalendar, store::GroupCalendarModel)
NORVALE_OPERATION_REPLY(getGroupVideoCalendar_ex, store::GroupCalendarModel)
NORVALE_OPERATION_REPLY(getLocalGroupVideoCalendar, store::GroupCalendarModel)
NORVALE_OPERATION_REPLY(fetchCloudPlanList, store::CloudPlansModel)
NORVALE_OPERATION_REPLY(fetchOrderList_ex, store::OrdersModel)
NORVALE_OPERATION_REPLY(orderRelevanceDevice, SuccessResultModel)
NORVALE_OPERATION_REPLY(requireOrder, store::PayModel)
NORVALE_OPERATION_REPLY(cancelOrder, SuccessResultModel)
NORVALE_OPERATION_REPLY(cancelContext, SuccessResultModel)
NORVALE_OPERATION_REPLY(returnContext, SuccessResultModel)
NORVALE_OPERATION_REPLY(deleteOrder, SuccessResultModel)
NORVALE_OPERATION_REPLY(fetchTransactionList, store::TransactionsModel)
NORVALE_OPERATION_REPLY(orderReqnewAP, store::PayModel)
NORVALE_OPERATION_REPLY(trialOrderReqnewAP, store::PayModel)

}  // namespace norvale::cloud
