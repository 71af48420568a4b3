#include "simcloud/sim_cloud.h"

#include <algorithm>
#include <atomic>

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <zlib.h>

namespace norvale::simcloud {

namespace {

std::string gzipped(const std::string& text) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of a raw zlib
  // stream.
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // The output buffer is deflateBound plus slack, so a single Z_FINISH call finishes the stream;
  // the string is then cut to the bytes actually written.
  std::string out(deflateBound(&zs, text.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

}  // namespace

Reply Reply::json(const nlohmann::json& j, int status) {
  Reply r;
  r.status = status;
  r.body = j.dump();
  return r;
}

// Successful replies are wrapped as {"status":"ok","result":...}.
Reply Reply::ok(const nlohmann::json& result) { return json({{"status", "ok"}, {"result", result}}); }

Reply Reply::error(std::int64_t code, std::string message) {
  return json({{"status", "error"}, {"code", code}, {"message", std::move(message)}});
}

struct SimCloud::Impl {
  Credential identity;
  std::vector<Credential> chain;
  // Server names mapped to the credential presented for them through SNI, filled by presentFor.
  std::map<std::string, Credential> byName;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  std::unique_ptr<httplib::Server> plain;
  std::thread plainThread;

  mutable std::mutex mutex;
  std::condition_variable stopped;
  bool stopping = false;
  std::map<std::string, Handler> routes;
  std::vector<std::pair<std::string, Fault>> faults;
  std::vector<Recorded> recorded;
  nlohmann::json startUp = nlohmann::json::object();
  std::string uacNode;
  Tokens tokens;
  // Counts refreshes, so the n-th refresh hands out tokens ending in "-n".
  int issued = 0;
  std::vector<std::string> refreshOmits;
  std::vector<std::pair<std::string, std::string>> mounts;  // prefix, service path

  // The path as the service behind a mounted prefix sees it.
  std::string servicePathOf(const std::string& path) const {
    // The first matching mount wins. The prefix must be followed by '/', so "/api/e0" maps
    // "/api/e0/v1/x" to "/api/v1/x" but leaves "/api/e0" and "/api/e0x" alone.
    for (const auto& [prefix, service] : mounts)
      if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
          path[prefix.size()] == '/')
        return service + path.substr(prefix.size());
    return path;
  }

  static int onServerName(SSL* ssl, int*, void* arg) {
    auto* self = static_cast<Impl*>(arg);
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    // Clients that send no server name, and names not in byName, get the default identity and
    // chain.
    if (!name) return SSL_TLSEXT_ERR_OK;
    std::lock_guard lock(self->mutex);
    auto it = self->byName.find(name);
    if (it != self->byName.end()) {
      SSL_use_certificate(ssl, it->second.cert.get());
      SSL_use_PrivateKey(ssl, it->second.key.get());
      // For a mapped name, the per-connection chain is cleared, so only that name's certificate is
      // sent.
      SSL_set0_chain(ssl, nullptr);
    }
    return SSL_TLSEXT_ERR_OK;
  }

  std::optional<Fault> takeFault(const std::string& path) {
    std::lock_guard lock(mutex);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      // An empty fault path matches every request. Faults are tried in the order added, and the
      // first match is used.
      if (!it->first.empty() && it->first != path) continue;
      Fault f = it->second;
      // A fault with times above 0 is used that many times and then removed; with 0 or less it
      // stays until clearFaults. The returned copy keeps the count from before the decrement.
      if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
      return f;
    }
    return std::nullopt;
  }

  Reply builtIn(const Recorded& rec) {
    const std::string& path = rec.request.path;
    std::unique_lock lock(mutex);
    if (auto it = routes.find(path); it != routes.end()) {
      Handler h = it->second;
      // The handler is copied and the lock released before calling it, so a handler may call
      // SimCloud methods that take the same mutex without deadlocking.
      lock.unlock();
      return h(rec);
    }
    if (path.ends_with("/v1/app-startup")) return Reply::ok(startUp);
    if (path.ends_with("/v1/account-node-query")) {
      if (uacNode.empty()) return Reply::error(1100, "no node");
      return Reply::ok({{"uacNodeUrl", uacNode}});
    }
    if (path.ends_with("/v1/refresh-token")) {
      const auto& data =
          rec.json.is_object() && rec.json.contains("data") ? rec.json["data"] : nlohmann::json();
      // A missing or non-object "data", or a refresh token other than the current one, is refused
      // with 1100.
      if (!data.is_object() || data.value("refreshToken", "") != tokens.refreshToken)
        return Reply::error(1100, "refresh token refused");
      ++issued;
      // Every refresh replaces all three tokens, so the old refresh token is refused from then on.
      // Signatures on later requests are checked against the new sign token.
      tokens.accessToken = "access-" + std::to_string(issued);
      tokens.refreshToken = "refresh-" + std::to_string(issued);
      tokens.signToken = "sign-" + std::to_string(issued);
      nlohmann::json record = {{"accessToken", tokens.accessToken},
                               {"refreshToken", tokens.refreshToken},
                               {"signToken", tokens.signToken},
                               {"accessExpiresIn", tokens.accessExpiresIn},
                               {"refreshExpiresIn", tokens.refreshExpiresIn}};
      // Keys named by setRefreshOmits are removed from the reply so tests can send incomplete
      // token records.
      for (const auto& k : refreshOmits) record.erase(k);
      return Reply::ok(record);
    }
    return Reply::error(404, "no such operation: " + path);
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    Recorded rec;
    rec.request.method = req.method;
    rec.request.path = req.path;
    if (auto q = req.target.find('?'); q != std::string::npos)
      rec.request.rawQuery = req.target.substr(q + 1);
    rec.request.body = req.body;
    for (const auto& [k, v] : req.headers) rec.request.headers[lower(k)] = v;
    rec.host = req.get_header_value("Host");
    // Parsing does not throw. A body that is not JSON, including an empty body, is recorded as
    // null.
    rec.json = nlohmann::json::parse(req.body, nullptr, false);
    if (rec.json.is_discarded()) rec.json = nullptr;
    {
      std::lock_guard lock(mutex);
      ReceivedRequest signedAs = rec.request;
      // The signature is checked against the service path with mounts stripped, but the request is
      // recorded under the path as received.
      signedAs.path = servicePathOf(rec.request.path);
      // The check uses the sign token current when the request arrives, and is done under the
      // mutex so it cannot interleave with a refresh.
      rec.signature = checkSignature(signedAs, tokens.signToken);
      recorded.push_back(rec);
    }

    // The fault is looked up after recording, so requests answered by a fault still appear in
    // requests().
    std::optional<Fault> fault = takeFault(req.path);
    Reply reply;
    if (fault) {
      switch (fault->kind) {
        case FaultKind::kLogout:
          reply = Reply::error(1008, "session ended");
          break;
        case FaultKind::kKicked:
          reply = Reply::error(1011, "signed in elsewhere");
          break;
        case FaultKind::kCode:
          reply = Reply::error(fault->code, fault->message);
          break;
        case FaultKind::kOkOne:
          reply = Reply::json({{"ok", 1}});
          break;
        case FaultKind::kNotJson:
          reply.body = "this is not json";
          reply.contentType = "text/plain";
          break;
        case FaultKind::kHtml502:
          reply.status = 502;
          reply.body = "<html><body><h1>502 Bad Gateway</h1></body></html>";
          reply.contentType = "text/html";
          break;
        case FaultKind::kGzip:
          reply = builtIn(rec);
          reply.gzip = true;
          break;
        case FaultKind::kSlow: {
          std::unique_lock lock(mutex);
          // The wait ends after delay_ms or as soon as stop() sets stopping, so a slow fault
          // cannot hold up shutdown. The normal reply follows either way.
          stopped.wait_for(lock, std::chrono::milliseconds(fault->delay_ms), [&] { return stopping; });
          lock.unlock();
          reply = builtIn(rec);
          break;
        }
        case FaultKind::kReset: {
          const int fd = req.ssl ? SSL_get_fd(req.ssl) : -1;
          linger hard{1, 0};
          // SO_LINGER with a zero timeout makes the close send a TCP reset instead of an orderly
          // shutdown.
          setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
          shutdown(fd, SHUT_RDWR);
          res.status = 500;
          return;
        }
      }
    } else {
      reply = builtIn(rec);
    }
    res.status = reply.status;
    if (reply.gzip) {
      res.set_header("Content-Encoding", "gzip");
      // The gzipped body is labelled application/octet-stream with Content-Encoding gzip,
      // replacing the reply's own content type.
      res.set_content(gzipped(reply.body), "application/octet-stream");
    } else {
      res.set_content(reply.body, reply.contentType.c_str());
    }
  }
};

SimCloud::SimCloud(Credential identity, std::vector<Credential> chain) : impl_(std::make_unique<Impl>()) {
  impl_->identity = std::move(identity);
  impl_->chain = std::move(chain);
}

SimCloud::~SimCloud() { stop(); }

int SimCloud::start() {
  Impl* impl = impl_.get();
  // The context callback installs the identity and the extra chain certificates, and registers
  // onServerName with impl as its argument for per-name switching.
  impl->server = std::make_unique<httplib::SSLServer>([impl](SSL_CTX& ctx) {
    SSL_CTX_use_certificate(&ctx, impl->identity.cert.get());
    SSL_CTX_use_PrivateKey(&ctx, impl->identity.key.get());
    for (const auto& c : impl->chain) SSL_CTX_add1_chain_cert(&ctx, c.cert.get());
    SSL_CTX_set_tlsext_servername_callback(&ctx, &Impl::onServerName);
    SSL_CTX_set_tlsext_servername_arg(&ctx, impl);
    return true;
  });
  auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
  impl->server->set_tcp_nodelay(true);
  // Each kept-alive connection holds a worker until its idle time-out; a
  // client with sessions for many hosts must not queue behind them.
  impl->server->new_task_queue = [] { return new httplib::ThreadPool(64); };
  // The ".*" patterns send every GET and POST path to handle, which does its own routing.
  impl->server->Post(".*", handler);
  impl->server->Get(".*", handler);
  // Binding to port 0 on loopback only lets the OS choose a free port, which is returned to the
  // caller.
  port_ = impl->server->bind_to_any_port("127.0.0.1");
  impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
  // stop() before the listening loop has begun would leave it running for ever.
  while (!impl->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port_;
}

int SimCloud::startPlainHttp() {
  Impl* impl = impl_.get();
  impl->plain = std::make_unique<httplib::Server>();
  auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
  impl->plain->set_tcp_nodelay(true);
  impl->plain->Post(".*", handler);
  impl->plain->Get(".*", handler);
  // The plain server shares handle, and therefore the routes, faults, recordings and tokens of the
  // HTTPS server.
  const int port = impl->plain->bind_to_any_port("127.0.0.1");
  impl->plainThread = std::thread([impl] { impl->plain->listen_after_bind(); });
  while (!impl->plain->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port;
}

void SimCloud::stop() {
  // Without a started HTTPS server this returns at once. After the first stop, server is reset, so
  // later calls, including the one from the destructor, do nothing.
  if (!impl_->server) return;
  {
    std::lock_guard lock(impl_->mutex);
    // stopping is set under the mutex before notify_all, so a slow fault that is just starting its
    // wait still sees it.
    impl_->stopping = true;
  }
  impl_->stopped.notify_all();
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->server.reset();
  if (impl_->plain) {
    impl_->plain->stop();
    if (impl_->plainThread.joinable()) impl_->plainThread.join();
    impl_->plain.reset();
  }
}

void SimCloud::route(const std::string& path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  // A second route for the same path replaces the first. Routes are exact path matches and are
  // checked before the built-in operations.
  impl_->routes[path] = std::move(handler);
}

void SimCloud::mount(const std::string& prefix, const std::string& servicePath) {
  std::lock_guard lock(impl_->mutex);
  // Mounts are kept in order, and servicePathOf uses the first prefix that matches.
  impl_->mounts.emplace_back(prefix, servicePath);
}

void SimCloud::fault(const std::string& path, Fault f) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.emplace_back(path, std::move(f));
}

void SimCloud::clearFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

void SimCloud::presentFor(const std::string& serverName, Credential credential) {
  std::lock_guard lock(impl_->mutex);
  impl_->byName[serverName] = std::move(credential);
}

void SimCloud::setStartUp(nlohmann::json result) {
  std::lock_guard lock(impl_->mutex);
  impl_->startUp = std::move(result);
}

void SimCloud::setUacNode(std::string url) {
  std::lock_guard lock(impl_->mutex);
  impl_->uacNode = std::move(url);
}

Tokens SimCloud::tokens() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->tokens;
}

void SimCloud::setTokens(Tokens t) {
  std::lock_guard lock(impl_->mutex);
  impl_->tokens = std::move(t);
}

void SimCloud::setRefreshOmits(std::vector<std::string> keys) {
  std::lock_guard lock(impl_->mutex);
  impl_->refreshOmits = std::move(keys);
}

std::vector<Recorded> SimCloud::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

std::vector<Recorded> SimCloud::requestsTo(const std::string& path) const {
  std::vector<Recorded> out;
  // Matching is exact on the path as received, with mount prefixes not stripped. The list is a
  // copy taken by requests().
  for (auto& r : requests())
    if (r.request.path == path) out.push_back(r);
  return out;
}

std::size_t SimCloud::countTo(const std::string& path) const { return requestsTo(path).size(); }

bool SimCloud::allSigned(std::string* problem) const {
  // Only the first unsigned request is reported, as "<path>: <problem>". No recorded requests
  // counts as all signed.
  for (const auto& r : requests()) {
    if (!r.signature.valid) {
      if (problem) *problem = r.request.path + ": " + r.signature.problem;
      return false;
    }
  }
  return true;
}

void SimCloud::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->recorded.clear();
}

}  // namespace norvale::simcloud
