#pragma once
// One network diagnosis run: every task of a list in turn, each of its
// addresses probed with the diagnosis probe (a "wss" address through its
// https form, the TLS request its handshake would open with), then, when a
// device id is given, that device's rendezvous servers greeted through the
// P2P library. Each step is reported as it happens: a task when it starts
// (diagnosing) and when its probes are in (successed: every address
// answered; attention: some did, or it names none; failed: none did), then
// the servers' answer. The list handed to the end holds every task's final
// state.
//
// Threads: start on the main thread. Reports and the end run on the main
// thread of the shared sender. The greeting blocks for up to the P2P
// library's detection budget, so it runs on a thread of its own; the P2P
// library must be initialised and hold the device's servers (PPPP_SetServInfo).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "messages/diagnose_records.h"

namespace norvale::messages {

// What the rendezvous servers told about this network.
struct PeerServersResult {
  int result = 0;            // PPPP_NetworkDetect's result; 0 when it ran
  bool serverHello = false;  // at least one server answered
  int natType = 0;           // 0 unknown to 4
  std::string wanIp;         // as the servers saw us
  bool ok() const { return result == 0 && serverHello; }
};

struct DiagnoseStep {
  std::optional<std::size_t> taskIndex;  // the task's place in the list; none for the servers' step
  DiagnoseTaskModel task;                // the task in its state at this step
  std::vector<DiagnoseModel> results;    // one per address, in order, once probed
  std::optional<PeerServersResult> peers;
};

using DiagnoseStepReport = std::function<void(const DiagnoseStep&)>;
using DiagnoseDone = std::function<void(DiagnoseTasksModel)>;

void runNetworkDiagnosis(DiagnoseTasksModel tasks, std::string peerDeviceId, DiagnoseStepReport report,
                         DiagnoseDone done);

}  // namespace norvale::messages
