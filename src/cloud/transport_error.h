#pragma once
// Transport failures as the error codes the request core relies on:
// -999 cancelled or server trust failed, -1000 bad URL, -1001 timed out,
// -1003 host not found, -1004 cannot connect, -1005 connection lost,
// -1009 not connected, -1200 secure connection failed, -1 anything else.
// Pure functions; any thread.
#include <cstdint>
#include <string>

namespace norvale::cloud {

enum TransportErrorCode : std::int64_t {
  kErrorUnknown = -1,
  kErrorCancelled = -999,
  kErrorBadURL = -1000,
  kErrorTimedOut = -1001,
  kErrorCannotFindHost = -1003,
  kErrorCannotConnectToHost = -1004,
  kErrorNetworkConnectionLost = -1005,
  kErrorNotConnectedToInternet = -1009,
  kErrorSecureConnectionFailed = -1200,
};

struct TransportError {
  std::int64_t code = kErrorUnknown;
  std::string message;
};

// `curlCode` is a CURLcode; `osErrno` the transfer's CURLINFO_OS_ERRNO;
// `trustRefused` tells that our own trust check refused the server.
TransportError transportErrorFromCurl(int curlCode, long osErrno, bool trustRefused);

// The description that goes with a code.
std::string transportErrorMessage(std::int64_t code);

}  // namespace norvale::cloud
