/*
 * Runs the diagnosis as a chain of callbacks kept alive by shared references to one Run.
 * runNetworkDiagnosis creates the Run and starts task 0. Each task probes its addresses one after
 * another, each probe's callback starting the next, and finishTask grades the task and starts the
 * following one. After the last task, greetServers asks the P2P library on a worker thread and
 * posts the answer to the queue, which reports it and hands the list to `done`. `results_` is
 * shared by these steps and cleared at each task's start and before the greeting.
 */
#include "messages/network_diagnosis.h"

#include <memory>
#include <thread>
#include <utility>

#include "cloud/net_manager.h"
#include "foundation/dlog.h"
#include "messages/diagnose_net_manager.h"
#include "p2p/PPPP_API.h"
#include "platform/main_queue.h"

namespace norvale::messages {
namespace {

// The address a task's probe requests.
std::string probeAddress(const DiagnoseTaskModel& task, const std::string& serviceUrl) {
  constexpr std::string_view wss = "wss://";
  if (task.connectType == DiagnoseConnectType::websocket && serviceUrl.starts_with(wss))
    return "https://" + serviceUrl.substr(wss.size());
  return serviceUrl;
}

class Run : public std::enable_shared_from_this<Run> {
 public:
  Run(DiagnoseTasksModel tasks, std::string peer, DiagnoseStepReport report, DiagnoseDone done)
      : tasks_(std::move(tasks)), peer_(std::move(peer)), report_(std::move(report)), done_(std::move(done)) {
    platform::MainQueue* queue = cloud::NetManager::current().afManager()->config().mainQueue;
    // The sender's configured queue when it has one, else the shared main queue; after this
    // `queue_` is never null.
    queue_ = queue ? queue : &platform::MainQueue::shared();
  }
  // std::thread cannot join itself, so when the last reference drops on the worker thread the
  // thread is detached; on any other thread the destructor waits for the worker to end.
  ~Run() {
    if (!worker_.joinable()) return;
    if (worker_.get_id() == std::this_thread::get_id())
      worker_.detach();  // the greeting ended and its result could not be posted
    else
      worker_.join();
  }

  void startTask(std::size_t index) {
    // An index equal to the task count means every task is graded, so the greeting follows.
    if (index == tasks_.diagnoseServices.size()) return greetServers();
    DiagnoseTaskModel& task = tasks_.diagnoseServices[index];
    task.status = DiagnoseStatus::diagnosing;
    // Cleared before the start report, so that report carries no results of the previous task.
    results_.clear();
    report(index);
    probe(index, 0);
  }

 private:
  // The step copies the task and the results gathered so far; the servers' step has no index and a
  // default task.
  void report(std::optional<std::size_t> index, std::optional<PeerServersResult> peers = std::nullopt) {
    DiagnoseStep step;
    step.taskIndex = index;
    if (index) step.task = tasks_.diagnoseServices[*index];
    step.results = results_;
    step.peers = std::move(peers);
    if (report_) report_(step);
  }

  void probe(std::size_t index, std::size_t service) {
    const DiagnoseTaskModel& task = tasks_.diagnoseServices[index];
    // A task with no addresses goes straight to grading with empty results.
    if (service == task.services.size()) return finishTask(index);
    const std::string& url = task.services[service].serviceUrl;
    // Only one probe is in flight at a time. The captured shared reference keeps the Run alive
    // until the callback runs.
    DiagnoseNetManager::shared().diagnoseUrl(
        probeAddress(task, url),
        [self = shared_from_this(), index, service, url](std::optional<cloud::ErrorModel> e) {
          DiagnoseModel result;
          result.service = url;
          result.ok = !e;
          if (e)
            DLOG_INFO("diagnosis of ", self->tasks_.diagnoseServices[index].serviceName, ": address ",
                      service, " failed with ", e->eCode);
          // Results stay in address order because the next probe starts only after this append.
          self->results_.push_back(std::move(result));
          self->probe(index, service + 1);
        });
  }

  void finishTask(std::size_t index) {
    std::size_t answered = 0;
    for (const auto& r : results_) answered += r.ok ? 1 : 0;
    DiagnoseTaskModel& task = tasks_.diagnoseServices[index];
    // For example, 3 of 3 answered gives successed, 0 of 3 gives failed, 1 of 3 gives attention,
    // and no addresses (empty results) gives attention.
    if (!results_.empty() && answered == results_.size())
      task.status = DiagnoseStatus::successed;
    else if (answered == 0 && !results_.empty())
      task.status = DiagnoseStatus::failed;
    else
      task.status = DiagnoseStatus::attention;
    report(index);
    startTask(index + 1);
  }

  void greetServers() {
    results_.clear();
    // Without a device id there is no servers' step, and the run ends at once.
    if (peer_.empty()) return finish();
    worker_ = std::thread([self = shared_from_this()]() mutable {
      st_PPPP_NetStatus net{};
      PeerServersResult peers;
      peers.result = PPPP_NetworkDetect(&net, 0, self->peer_.c_str());
      peers.serverHello = net.bFlagServerHello != 0;
      peers.natType = net.NATType;
      // MyWanIP is a fixed 16-byte array; forcing its last byte to NUL bounds the string copy even
      // when all 16 bytes are filled.
      net.MyWanIP[sizeof net.MyWanIP - 1] = '\0';
      peers.wanIp = net.MyWanIP;
      // Read before `self` is moved into the posted closure, after which `self` no longer points
      // at the Run.
      platform::MainQueue* queue = self->queue_;
      // The report and the end run on the queue's thread; the moved reference may be the last one
      // and drop there.
      queue->post([self = std::move(self), peers]() {
        self->report(std::nullopt, peers);
        self->finish();
      });
    });
  }

  void finish() {
    // Moves the list out, so `tasks_` is empty after the run ends.
    if (done_) done_(std::move(tasks_));
  }

  DiagnoseTasksModel tasks_;
  std::vector<DiagnoseModel> results_;
  const std::string peer_;
  DiagnoseStepReport report_;
  DiagnoseDone done_;
  platform::MainQueue* queue_ = nullptr;
  std::thread worker_;
};

}  // namespace

void runNetworkDiagnosis(DiagnoseTasksModel tasks, std::string peerDeviceId, DiagnoseStepReport report,
                         DiagnoseDone done) {
  // The caller keeps no reference, so the call may return before the run ends; with no tasks and
  // no device id, `done` runs inside this call.
  std::make_shared<Run>(std::move(tasks), std::move(peerDeviceId), std::move(report), std::move(done))
      ->startTask(0);
}

}  // namespace norvale::messages
