/*
 * Builds the process-wide manager once, on first call, over one serial dial queue and a
 * device-layer bridge that shares the manager's facts object; the P2P session transport is
 * installed only when none is set yet.
 */
#include "platform/serial_queue.h"
#include "session/app/se_session_transport.h"
#include "session/connection/c_plus_plus_to_swift.h"
#include "session/connection/kr_connection_manager.h"
#include "session/connection/yf_management.h"

namespace norvale::session {

KRConnectionManager& KRConnectionManager::shareInstance() {
  // The lambda runs once under static initialisation, and the instance is never deleted.
  static KRConnectionManager* instance = [] {
    static platform::SerialQueue dialQueue("dialQueue");
    // The P2P transport unless something (a test, the demo) installed another.
    if (!sessionTransport()) setSessionTransport(std::make_shared<SeSessionTransport>());
    auto facts = CPlusPlusToSwift::shared();
    return new KRConnectionManager(facts, std::make_shared<YFManagement>(facts),
                                   platform::MainQueue::shared(),
                                   platform::NotificationCenter::defaultCenter(),
                                   [](std::function<void()> task) { dialQueue.async(std::move(task)); });
  }();
  return *instance;
}

}  // namespace norvale::session
