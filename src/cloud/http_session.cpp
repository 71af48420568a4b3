/*
 * Runs every HTTP exchange on one worker thread that owns a curl multi handle. dataRequest builds
 * a Transfer, looks up the host's pinning policy and queues it. The worker's loop turns queued
 * transfers into easy handles, aborts cancelled ones and collects finished ones. It then posts
 * each completion to the main queue. Only the incoming and cancels queues are shared across
 * threads, guarded by one mutex and signalled with curl_multi_wakeup. Unparseable URLs and
 * deliverFailure skip the worker and post their completion directly.
 */
#include "cloud/http_session.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include "platform/main_queue.h"

namespace norvale::cloud {

namespace {

// 64 << 20 is 67,108,864 bytes, the most one reply body may grow to before collectBody stops the
// transfer.
constexpr std::size_t kMaxReplyBytes = 64u << 20;

// ASCII-only and locale-independent, so "Content-Type" matches "content-type", while non-ASCII
// bytes must match exactly.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// curl_global_init must run once before any handle exists; call_once holds that even when sessions
// are built on several threads at once.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The host of a URL text, or none when curl cannot parse it.
std::optional<std::string> hostOf(const std::string& url) {
  // Also yields none when the URL handle cannot be allocated; an empty URL is never handed to
  // curl.
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<std::string> host;
  if (!url.empty() && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* h = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) {
      host = h;
      curl_free(h);
    }
  }
  curl_url_cleanup(u);
  return host;
}

// Set as OpenSSL's whole-chain verification callback, so verifyPinnedChain's result takes the
// place of OpenSSL's default chain check for this handle.
int verifyCallback(X509_STORE_CTX* ctx, void* arg) {
  return verifyPinnedChain(ctx, *static_cast<const PinnedKeysPolicy*>(arg));
}

// curl calls this with each new SSL_CTX before the handshake; the policy pointer is read during
// the handshake, so it must stay valid for the transfer's life.
CURLcode sslContextCallback(CURL*, void* sslContext, void* policy) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), verifyCallback, policy);
  return CURLE_OK;
}

// n is size times count bytes; returning any count other than n makes curl fail the transfer with
// a write error. Checking before the append keeps the body at or under kMaxReplyBytes.
size_t collectBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (body->size() + n > kMaxReplyBytes) return 0;  // aborts the transfer
  body->append(data, n);
  return n;
}

}  // namespace

// A field matched case-insensitively keeps its position and original name spelling and only takes
// the new value. For example, setHeader("content-type", "b") on "Content-Type: a" leaves
// "Content-Type: b".
void HttpRequest::setHeader(std::string name, std::string value) {
  for (auto& [n, v] : headers) {
    if (sameName(n, name)) {
      v = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

// The pointer aims into headers, so a later setHeader that appends may invalidate it.
const std::string* HttpRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (sameName(n, name)) return &v;
  return nullptr;
}

struct HttpSession::Worker {
  // Holds one request from submission to delivery. The destructor frees only the curl resources
  // still attached, which is none after finish has detached them.
  struct Transfer {
    std::uint64_t id = 0;
    HttpRequest request;
    Completion completion;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    const PinnedKeysPolicy* policy = nullptr;
    ~Transfer() {
      if (headers) curl_slist_free_all(headers);
      if (easy) curl_easy_cleanup(easy);
    }
  };

  // config refers to HttpSession::config_, which is declared before worker_ and so outlives the
  // Worker. The thread starts last, after multi, share and connectTo are set up.
  explicit Worker(const HttpSessionConfig& cfg) : config(cfg) {
    globalInit();
    multi = curl_multi_init();
    // Every transfer is a new easy handle; the TLS sessions they share let a
    // connection the server has closed be reopened with a resumed handshake
    // instead of a full one, as a single reused handle would. The handles
    // are all driven on this worker, so the share needs no locks.
    share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Built once and attached to every easy handle; curl_slist_append returns the list's new head.
    for (const auto& entry : config.connectTo) connectTo = curl_slist_append(connectTo, entry.c_str());
    thread = std::thread([this] { run(); });
  }

  // The wakeup breaks curl_multi_poll so run() sees stopping within one pass. After the join, only
  // this thread touches the handles. Queued and active transfers are dropped with no completion.
  ~Worker() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    thread.join();
    // Handles leave the multi handle before active.clear() runs the Transfer destructors that
    // clean them up.
    for (auto& [easy, t] : active) curl_multi_remove_handle(multi, easy);
    active.clear();
    incoming.clear();
    curl_multi_cleanup(multi);
    curl_share_cleanup(share);
    if (connectTo) curl_slist_free_all(connectTo);
  }

  void submit(std::unique_ptr<Transfer> t) {
    {
      std::lock_guard lock(mutex);
      incoming.push_back(std::move(t));
    }
    // Without the wakeup, the new transfer would wait for the poll's 1000 ms timeout.
    curl_multi_wakeup(multi);
  }

  // Only records the id; run() ignores ids that match no active transfer, such as finished ones.
  void cancel(std::uint64_t id) {
    {
      std::lock_guard lock(mutex);
      cancels.push_back(id);
    }
    curl_multi_wakeup(multi);
  }

  // std::function needs a copyable callable, so the Transfer moves into a shared_ptr. That keeps
  // the request alive until the completion has run on the main queue.
  void deliver(std::unique_ptr<Transfer> t, HttpResult result) {
    platform::MainQueue& queue = config.mainQueue ? *config.mainQueue : platform::MainQueue::shared();
    auto shared = std::shared_ptr<Transfer>(std::move(t));
    queue.post([shared, result = std::move(result)]() mutable {
      shared->completion(shared->request, std::move(result));
    });
  }

  void start(std::unique_ptr<Transfer> t) {
    CURL* e = curl_easy_init();
    t->easy = e;
    const HttpRequest& r = t->request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, config.connectTimeout_ms);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.timeout_ms > 0 ? r.timeout_ms : config.requestTimeout_ms);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t->body);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // The write target and POSTFIELDS below point into this Transfer. Keeping the unique_ptr in
    // active keeps those addresses stable until finish.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_SHARE, share);
    if (connectTo) curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectTo);
    if (!config.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, config.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // With a policy, the pinned check replaces chain verification, and host-name checking is off
    // when the policy asks. Without one, standard CA verification uses caFile or the system store.
    if (t->policy) {
      curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, sslContextCallback);
      curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, const_cast<PinnedKeysPolicy*>(t->policy));
      if (!t->policy->checkHostName) curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (r.method == "GET") {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "POST") {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
    } else if (r.method == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);  // no body follows the head
    } else {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    // The explicit size sends bodies containing NUL bytes whole. A POST without a body sends an
    // empty one, so curl does not fall back to its read callback for data.
    if (r.body) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body->data());
    } else if (r.method == "POST") {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
    }
    // curl drops a header written "Name:" with nothing after it; "Name;"
    // sends it with an empty value.
    for (const auto& [name, value] : r.headers)
      t->headers = curl_slist_append(t->headers, (value.empty() ? name + ";" : name + ": " + value).c_str());
    // Bodies go at once; no 100-continue round trip.
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_multi_add_handle(multi, e);
    // Keyed by the easy handle, so a CURLMSG_DONE message maps back to its Transfer.
    active.emplace(e, std::move(t));
  }

  // Handles no longer in active, for example ones already finished, are ignored. The status stays
  // 0 when no response arrived, and cancelled transfers arrive with CURLE_ABORTED_BY_CALLBACK.
  void finish(CURL* easy, CURLcode code) {
    auto it = active.find(easy);
    if (it == active.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    active.erase(it);
    curl_multi_remove_handle(multi, easy);
    HttpResult result;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
    if (code != CURLE_OK) {
      long osErrno = 0;
      curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
      result.error = transportErrorFromCurl(code, osErrno, false);
    }
    result.body = std::move(t->body);
    // The reply goes to the main queue first; the handle ends after, on the
    // worker that drives the multi handle, while the reply is handled.
    t->easy = nullptr;
    // Both easy and headers are detached because the Transfer may be destroyed on the main thread
    // after its completion. Here they are freed on the worker instead.
    curl_slist* headers = std::exchange(t->headers, nullptr);
    deliver(std::move(t), std::move(result));
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }

  // The queues are swapped under the lock and worked on outside it, so submit and cancel never
  // wait on network work. Starts come before cancels, so a request submitted and cancelled in the
  // same batch is found in active and aborted.
  void run() {
    for (;;) {
      std::deque<std::unique_ptr<Transfer>> starting;
      std::vector<std::uint64_t> ending;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        starting.swap(incoming);
        ending.swap(cancels);
      }
      for (auto& t : starting) start(std::move(t));
      for (auto id : ending) {
        // finish erases this entry from active, which invalidates the loop's iterator, so the
        // break is required.
        for (auto& [easy, t] : active) {
          if (t->id == id) {
            finish(easy, CURLE_ABORTED_BY_CALLBACK);
            break;
          }
        }
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
      }
      // Blocks for up to 1000 ms or until submit, cancel or the destructor wakes it.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  const HttpSessionConfig& config;
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;
  curl_slist* connectTo = nullptr;
  std::mutex mutex;
  bool stopping = false;
  std::deque<std::unique_ptr<Transfer>> incoming;
  std::vector<std::uint64_t> cancels;
  // Touched only on the worker thread, and by the destructor after the join.
  std::map<CURL*, std::unique_ptr<Transfer>> active;
  std::thread thread;
};

namespace {
// Shared by all sessions and starting at 1, so ids are unique across sessions.
std::atomic<std::uint64_t> nextRequestId{1};
}

HttpSession::HttpSession(HttpSessionConfig config) : config_(std::move(config)) {
  worker_ = std::make_unique<Worker>(config_);
}

// Destroying worker_ stops and joins the worker thread.
HttpSession::~HttpSession() = default;

std::uint64_t HttpSession::dataRequest(HttpRequest request, Completion completion) {
  auto t = std::make_unique<Worker::Transfer>();
  t->id = nextRequestId++;
  const std::uint64_t id = t->id;
  t->completion = std::move(completion);
  // The host is read before the request is moved into the Transfer. A null policy from
  // policyForHost means standard evaluation.
  const auto host = hostOf(request.url);
  t->request = std::move(request);
  if (!host) {
    HttpResult bad;
    bad.error = TransportError{kErrorBadURL, transportErrorMessage(kErrorBadURL)};
    worker_->deliver(std::move(t), std::move(bad));
    return id;
  }
  if (config_.trust) t->policy = config_.trust->policyForHost(*host);
  worker_->submit(std::move(t));
  return id;
}

// Consumes an id but never returns it, so this completion cannot be cancelled.
void HttpSession::deliverFailure(HttpRequest request, TransportError error, Completion completion) {
  auto t = std::make_unique<Worker::Transfer>();
  t->id = nextRequestId++;
  t->request = std::move(request);
  t->completion = std::move(completion);
  HttpResult failed;
  failed.error = std::move(error);
  worker_->deliver(std::move(t), std::move(failed));
}

void HttpSession::cancel(std::uint64_t id) { worker_->cancel(id); }

}  // namespace norvale::cloud
