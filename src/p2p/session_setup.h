#pragma once
// Steps the connect and the listen share: binding the session socket,
// pacing the schedules, and turning a ready slot into an open session.
// Library-internal.
#include <atomic>
#include <cstdint>

#include <netinet/in.h>

#include "p2p/net_settings.h"

namespace norvale::p2p {

// Connects and listens in progress. A connect or listen holds a scope for
// its whole run; de-initialisation stops new ones from starting, makes the
// running ones stop as a break would, and waits until each has freed or
// established its slot, so that the slot's socket and threads have one owner.
class SetupScope {
 public:
  SetupScope();
  ~SetupScope();
  SetupScope(const SetupScope&) = delete;
  SetupScope& operator=(const SetupScope&) = delete;
  // False when the library is not initialised or is being de-initialised:
  // the caller returns -1 at once.
  bool entered() const { return entered_; }

 private:
  bool entered_ = false;
};
// True while a de-initialisation waits for the running connects and listens.
bool SetupsStopping();
// Stops new set-ups and waits until none runs; AllowSetups ends that.
void StopSetupsAndWait();
void AllowSetups();

// Binds a session socket: the given port directly, else ports of the range,
// else random ports 10000 to 29999, at most 1000 attempts; a set break flag
// ends the attempts. The bound port, or -1.
int BindSessionPort(int skt, uint16_t port, const std::atomic<uint8_t>* break_flag);

// A broadcast-capable session socket (address reuse too when asked) bound as
// BindSessionPort binds: the bound port and *skt, or -1 when no socket
// opens, -2 when no port binds (the socket is closed then).
int OpenSessionSocket(uint16_t port, bool reuse, const std::atomic<uint8_t>* break_flag, int* skt);

// One pause of a schedule, through the settings' tick seam when set.
void PaceSleep(const NetSettings& settings, uint32_t ms);

// Fills the session's local and public addresses from what the library knows
// of its network, with the bound port.
void FillLocalAddresses(int handle, uint16_t port);

// Hands a freshly reset slot its bound socket, role (0 client, 1 device) and
// servers, after filling its addresses; the protocol thread may start next.
void ArmSession(int handle, int skt, uint16_t port, uint8_t role, const sockaddr_in servers[3]);

// Runs a network detection on port against the servers when the last one is
// missing or a day old: its result, or 0 when none ran. With `exclusive`
// (the connect) none runs while another connect's is running.
int DetectIfStale(uint16_t port, const sockaddr_in servers[3], bool exclusive);

// Starts the protocol thread of a slot: false when it cannot be started.
bool StartProtoThread(int handle);
// Tells the protocol thread to end and waits for it.
void StopProtoThread(int handle);

// A ready slot becomes an open session: lists fresh, stop flag clear, the
// two channel threads running. The handle, or -22 when a thread cannot start
// (the session is then closed).
int EstablishSession(int handle);

// Closes the slot's socket and frees it.
void DropSlot(int handle);

// Where a connect or listen ends: a negative `result` drops the slot and is
// returned; any other establishes the session (EstablishSession's result).
int FinishSetup(int handle, int result);

// The connect and listen with an explicit identity (prefix, number).
int PPPP_Connect_Do(const char* prefix, uint32_t number, const char* did, uint16_t port, uint32_t timeout,
                    int flags, const char* lan_address);
int PPPP_Listen_Do(const char* prefix, uint32_t number, const char* did, uint32_t timeout_and_flags,
                   uint16_t port, uint8_t contact_servers, const char* text);

}  // namespace norvale::p2p
