#pragma once
// The HTTP session under every cloud client: libcurl (OpenSSL) driven by one
// worker thread through a multi handle, so connections are kept and reused
// per host. Replies are decoded ("Accept-Encoding: gzip" goes through curl's
// own encoding option) and handed to the main queue.
//
// Threads: create, dataRequest and cancel from any thread (the cloud layer
// calls them on the main thread). Completions run
// on the configured main queue, exactly once per request, unless the session
// is destroyed first: destruction stops the worker and drops what is pending.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/server_trust.h"
#include "cloud/transport_error.h"

namespace norvale::platform {
class MainQueue;
}

namespace norvale::cloud {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Header fields in order; setHeader replaces a field of the same name.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // none: no body at all
  long timeout_ms = 0;              // the whole exchange; 0: the session's

  void setHeader(std::string name, std::string value);
  const std::string* header(std::string_view name) const;  // case-insensitive
};

struct HttpResult {
  long status = 0;                      // 0 when no response arrived
  std::string body;                     // decoded
  std::optional<TransportError> error;  // set when no complete response arrived

  // Whether the session's default reply handling accepts the exchange: a
  // complete response with a 2xx status. Anything else is a failure, which
  // still carries the response's status when one arrived.
  bool accepted() const { return !error && status >= 200 && status < 300; }
};

// Sees one request before it is started and returns the request to send
// (the signer that travels with a cloud request).
class RequestAdapter {
 public:
  virtual ~RequestAdapter() = default;
  virtual HttpRequest adapt(HttpRequest request) = 0;
};

struct HttpSessionConfig {
  // Pinned policy for cloud hosts; none: every host gets standard evaluation.
  std::shared_ptr<const RizavidarServerTrustPolicyManager> trust;
  // Trust store of the standard evaluation; empty: the system's.
  std::filesystem::path caFile;
  // curl CONNECT_TO entries ("HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT"), the
  // seam that keeps tests and the demo on loopback.
  std::vector<std::string> connectTo;
  long connectTimeout_ms = 60000;
  long requestTimeout_ms = 60000;
  // Where completions run; nullptr: MainQueue::shared().
  platform::MainQueue* mainQueue = nullptr;
};

class HttpSession {
 public:
  using Completion = std::function<void(const HttpRequest& sent, HttpResult result)>;

  explicit HttpSession(HttpSessionConfig config);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Starts `request` as given. Returns an id for cancel(). A URL curl cannot
  // parse completes with -1000.
  std::uint64_t dataRequest(HttpRequest request, Completion completion);

  // Completes `request` with `error` on the main queue without sending it.
  void deliverFailure(HttpRequest request, TransportError error, Completion completion);

  // Ends a request early; it completes with -999.
  void cancel(std::uint64_t id);

  const HttpSessionConfig& config() const { return config_; }

 private:
  struct Worker;
  HttpSessionConfig config_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace norvale::cloud
