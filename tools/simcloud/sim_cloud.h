#pragma once
// The simulated cloud: an HTTPS server on loopback that answers the cloud
// interface the tests need, checks every request's signature headers with its
// own code, records what it received and misbehaves on demand.
//
// Routes are keyed by URL path ("/api/v1/app-startup"); a route returns a
// Reply. Built in: the start-up configuration, token refresh and account-node
// query; later tests add their own with route(). A fault set for a path (or
// for every path) replaces the route's answer.
//
// The server presents `identity` (with `chain`) to every name, except names
// given to presentFor(), which get their own credential (a rogue certificate
// for one host, say).
//
// Threads: the server runs its own threads; every member may be called from
// any thread. Handlers run on the server's threads.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "simcloud/cert_forge.h"
#include "simcloud/signature_check.h"

namespace httplib {
class Server;
}

namespace norvale::simcloud {

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  bool gzip = false;

  static Reply json(const nlohmann::json& j, int status = 200);
  static Reply ok(const nlohmann::json& result);  // {"status":"ok","result":...}
  static Reply error(std::int64_t code, std::string message);
};

struct Recorded {
  ReceivedRequest request;
  std::string host;     // the Host header
  nlohmann::json json;  // the body parsed, null when not JSON
  SignatureVerdict signature;
};

enum class FaultKind {
  kLogout,   // {"code":1008}
  kKicked,   // {"code":1011}
  kCode,     // {"code":code,"message":message}
  kOkOne,    // {"ok":1}
  kNotJson,  // 200 with a text body
  kHtml502,  // 502 with an HTML page
  kGzip,     // the route's own answer, gzip-encoded
  kSlow,     // the route's own answer after delay_ms
  kReset,    // the connection is dropped without an answer
};

struct Fault {
  FaultKind kind = FaultKind::kCode;
  std::int64_t code = 0;
  std::string message;
  long delay_ms = 0;
  int times = 1;  // how many requests it hits; < 0: every one
};

// What the built-in account routes hand out.
struct Tokens {
  std::string accessToken = "access-0";
  std::string refreshToken = "refresh-0";
  std::string signToken;  // the HMAC key requests are checked against
  std::int64_t accessExpiresIn = 7200;
  std::int64_t refreshExpiresIn = 30L * 24 * 3600;
};

class SimCloud {
 public:
  using Handler = std::function<Reply(const Recorded&)>;

  SimCloud(Credential identity, std::vector<Credential> chain = {});
  ~SimCloud();
  SimCloud(const SimCloud&) = delete;
  SimCloud& operator=(const SimCloud&) = delete;

  // Binds 127.0.0.1 on an ephemeral port and serves; returns the port.
  int start();
  // Also serves plain http, as a camera's own service on its LAN address
  // does, on another loopback port; returns that port. Same routes, faults
  // and record. Call after start().
  int startPlainHttp();
  void stop();
  int port() const { return port_; }

  void route(const std::string& path, Handler handler);
  // A fault for `path`, or for every path when `path` is empty.
  void fault(const std::string& path, Fault f);
  void clearFaults();
  // Requests under `prefix` ("/api/g1") stand for a service whose base path
  // is `servicePath` ("/api"): their signature is checked against the path
  // that service would see, as a client signs the API path alone.
  void mount(const std::string& prefix, const std::string& servicePath);
  // Names (SNI) that get another credential.
  void presentFor(const std::string& serverName, Credential credential);

  // The start-up configuration record served at "v1/app-startup".
  void setStartUp(nlohmann::json result);
  // The node address served by "v1/account-node-query".
  void setUacNode(std::string url);

  // Tokens: the current set, and the set the next refresh hands out.
  Tokens tokens() const;
  void setTokens(Tokens t);
  // Refresh replies leave out these keys of the record (to test the client).
  void setRefreshOmits(std::vector<std::string> keys);

  std::vector<Recorded> requests() const;
  std::vector<Recorded> requestsTo(const std::string& path) const;
  std::size_t countTo(const std::string& path) const;
  // Every request recorded so far carried a valid signature.
  bool allSigned(std::string* problem = nullptr) const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace norvale::simcloud
