#pragma once
// The network-diagnosis probe: one GET of a caller-given full address (no
// body, no query added) through the one sender, read as a cloud reply. The
// completion gets no error when the reply reports success, the error
// otherwise. The probe carries the session's signing headers, and a 1008
// reply ends the session, only when the address is an https address of the
// cloud domain; from any other server 1008 is an error like any other.
//
// Threads: the main thread, as the shared sender; the completion comes once,
// on the main thread.
#include <string>

#include "cloud/operation_sender.h"

namespace norvale::messages {

class DiagnoseNetManager {
 public:
  static DiagnoseNetManager& shared();

  void diagnoseUrl(const std::string& urlString, cloud::StatusDone complete);
};

}  // namespace norvale::messages
