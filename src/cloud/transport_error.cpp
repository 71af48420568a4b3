/*
 * Maps a finished curl transfer to one of the request core's error codes and pairs each code with
 * its fixed description, so the code and message of a returned TransportError always agree.
 */
#include "cloud/transport_error.h"

#include <cerrno>

#include <curl/curl.h>

namespace norvale::cloud {

std::string transportErrorMessage(std::int64_t code) {
  // Codes without their own text, kErrorUnknown included, share the default message.
  switch (code) {
    case kErrorCancelled:
      return "cancelled";
    case kErrorBadURL:
      return "unsupported URL";
    case kErrorTimedOut:
      return "The request timed out.";
    case kErrorCannotFindHost:
      return "A server with the specified hostname could not be found.";
    case kErrorCannotConnectToHost:
      return "Could not connect to the server.";
    case kErrorNetworkConnectionLost:
      return "The network connection was lost.";
    case kErrorNotConnectedToInternet:
      return "The Internet connection appears to be offline.";
    case kErrorSecureConnectionFailed:
      return "A TLS error caused the secure connection to fail.";
    default:
      return "An unknown error occurred.";
  }
}

TransportError transportErrorFromCurl(int curlCode, long osErrno, bool trustRefused) {
  std::int64_t code = kErrorUnknown;
  // A refusal by our own trust check wins over whatever curl reported, so an SSL connect error
  // becomes -999 rather than -1200.
  if (trustRefused) {
    code = kErrorCancelled;
  } else {
    switch (static_cast<CURLcode>(curlCode)) {
      case CURLE_ABORTED_BY_CALLBACK:
      // A failed peer verification is reported as cancelled as well, matching the trust-failure
      // meaning of -999.
      case CURLE_PEER_FAILED_VERIFICATION:
        code = kErrorCancelled;
        break;
      case CURLE_UNSUPPORTED_PROTOCOL:
      case CURLE_URL_MALFORMAT:
        code = kErrorBadURL;
        break;
      case CURLE_OPERATION_TIMEDOUT:
        code = kErrorTimedOut;
        break;
      case CURLE_COULDNT_RESOLVE_HOST:
        code = kErrorCannotFindHost;
        break;
      case CURLE_COULDNT_CONNECT:
        // The OS error splits this case: an unreachable or down network means offline (-1009),
        // while any other failure, such as ECONNREFUSED, means the host could not be reached
        // (-1004).
        code = (osErrno == ENETUNREACH || osErrno == ENETDOWN) ? kErrorNotConnectedToInternet
                                                               : kErrorCannotConnectToHost;
        break;
      case CURLE_SEND_ERROR:
      case CURLE_RECV_ERROR:
      case CURLE_GOT_NOTHING:
      case CURLE_PARTIAL_FILE:
      case CURLE_HTTP2_STREAM:
        code = kErrorNetworkConnectionLost;
        break;
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CACERT_BADFILE:
        code = kErrorSecureConnectionFailed;
        break;
      default:
        code = kErrorUnknown;
        break;
    }
  }
  return {code, transportErrorMessage(code)};
}

}  // namespace norvale::cloud
