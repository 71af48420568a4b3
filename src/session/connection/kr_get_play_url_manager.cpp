/*
 * Finds a play address for one camera, cheapest route first: when camera and app share a WAN
 * address, a probe posts the access key to the camera's local probe URL and a matching deviceId
 * picks the LAN stream (type 1); otherwise UPnP (type 2) when the camera reports support; else a
 * P2P relay forwarded to a free local port (type 3). State sits under mutex_ and every
 * asynchronous step captures shared_from_this, so the manager must be owned by a shared_ptr;
 * needToQiut_ lets reset act on a relay whose channel is not yet known.
 */
#include "session/connection/kr_get_play_url_manager.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/dlog.h"

namespace norvale::session {
namespace {

// The host of an http(s) address, or none for another scheme, an address
// with user information, or no host.
std::optional<std::string> httpHost(const std::string& url) {
  std::size_t start = 0;
  if (url.rfind("http://", 0) == 0)
    start = 7;
  else if (url.rfind("https://", 0) == 0)
    start = 8;
  else
    return std::nullopt;
  const std::size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  // A bracketed IPv6 literal keeps its colons: "[fe80::1]:80" gives "fe80::1", where the colon
  // split below would cut at the first one.
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    return authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

// The "deviceId" inside "result" of a probe reply, when the reply has that shape.
std::optional<std::string> replyDeviceId(const std::string& body) {
  // Parsing without exceptions yields a discarded value on malformed text, which is not an object
  // and so gives none.
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto result = json.find("result");
  if (result == json.end() || !result->is_object()) return std::nullopt;
  const auto id = result->find("deviceId");
  if (id == result->end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

// A camera's answer is a few hundred bytes; anything past this ends the
// probe instead of growing for the whole second.
constexpr std::size_t kMaxProbeReply = 64 * 1024;

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  auto* received = static_cast<std::string*>(out);
  // received never exceeds the limit, so the subtraction cannot wrap; returning less than offered
  // makes curl abort the transfer with a write error, so the probe gets no reply.
  if (size * count > kMaxProbeReply - received->size()) return 0;
  received->append(data, size * count);
  return size * count;
}

}  // namespace

// Each probe runs curl on its own detached thread and calls complete there, with the body only
// when the transfer ended without a curl error, whatever the HTTP status; timeouts, oversized
// replies and connection failures give none.
ProbePoster curlProbePoster() {
  return [](const std::string& url, const std::string& body, long timeout_ms,
            std::function<void(std::optional<std::string>)> complete) {
    std::thread([url, body, timeout_ms, complete = std::move(complete)] {
      std::optional<std::string> reply;
      if (CURL* curl = curl_easy_init()) {
        std::string received;
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
        // Keeps curl from using signals for its timeout, as it must when running off the main
        // thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // Only http and https, and no redirects, so the body carrying the access key reaches only
        // the host that probe() checked.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
        if (curl_easy_perform(curl) == CURLE_OK) reply = std::move(received);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
      }
      complete(std::move(reply));
    }).detach();
  };
}

void KRP2PHelper::tcpRelayInitWithDeviceID(const std::string&, const std::string&, const std::string&, int,
                                           std::function<void(std::string)>,
                                           std::function<void(std::string)>) {}
void KRP2PHelper::tcpRelayDeinit(int) {}

// Lets the kernel pick a port by binding port 0, reads it back and closes the socket; any failure
// is logged and gives -1.
int get_free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    DLOG_WARNING("socket() error:", std::strerror(errno));
    return -1;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    DLOG_WARNING("bind() error:", std::strerror(errno));
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    DLOG_WARNING("getsockname() error:", std::strerror(errno));
    ::close(fd);
    return -1;
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

std::optional<std::string> rewriteRelayUrl(const std::string& playUrl, int port) {
  const auto scheme = playUrl.find("://");
  const auto live = playUrl.find("/live/");
  if (scheme == std::string::npos || live == std::string::npos || live < scheme + 3) return std::nullopt;
  return playUrl.substr(0, scheme + 3) + "127.0.0.1:" + std::to_string(port) + playUrl.substr(live);
}

KRGetPlayUrlManager::KRGetPlayUrlManager(std::shared_ptr<PlayUrlSource> source, ProbePoster poster,
                                         platform::MainQueue& mainQueue, Background background,
                                         HelperFactory helpers)
    : source_(std::move(source)),
      poster_(std::move(poster)),
      mainQueue_(mainQueue),
      background_(std::move(background)),
      helpers_(std::move(helpers)) {
  if (!helpers_) helpers_ = [] { return std::make_shared<KRP2PHelper>(); };
}

std::string KRGetPlayUrlManager::cameraID() const {
  std::lock_guard l(mutex_);
  return cameraID_;
}
std::string KRGetPlayUrlManager::qualiNum() const {
  std::lock_guard l(mutex_);
  return qualiNum_;
}
void KRGetPlayUrlManager::setQualiNum(std::string q) {
  std::lock_guard l(mutex_);
  qualiNum_ = std::move(q);
}
int KRGetPlayUrlManager::localPort() const {
  std::lock_guard l(mutex_);
  return localPort_;
}
int KRGetPlayUrlManager::channelNum() const {
  std::lock_guard l(mutex_);
  return channelNum_;
}
bool KRGetPlayUrlManager::needToQiut() const {
  std::lock_guard l(mutex_);
  return needToQiut_;
}
bool KRGetPlayUrlManager::hasP2PHelper() const {
  std::lock_guard l(mutex_);
  return P2PHelper_ != nullptr;
}

bool KRGetPlayUrlManager::cameraIsOnline() { return source_->cameraIsOnline(cameraID()) == 2; }

// The callback is copied under the lock and run outside it, so it may start another request that
// replaces the callbacks without deadlocking.
void KRGetPlayUrlManager::succeed(const std::string& url, int type) {
  Success cb;
  {
    std::lock_guard l(mutex_);
    cb = getPlayUrlSuccess_;
  }
  if (cb) cb(url, type);
}

void KRGetPlayUrlManager::fail(int code) {
  Failed cb;
  {
    std::lock_guard l(mutex_);
    cb = getPlayUrlFail_;
  }
  if (cb) cb(code);
}

// Any missing fact, or a probe host that is not exactly the camera's LAN address, answers false at
// once on the caller's thread; otherwise the answer comes on the poster's thread and is true only
// when the reply names this same camera.
void KRGetPlayUrlManager::probe(const std::string& id, std::function<void(bool)> answer) {
  const auto url = source_->getCameraLocalDirectProbeUrl(id);
  const auto key = source_->getCameraAccessKey(id);
  const auto lan = source_->getCameraLocalNetwork(id);
  const auto host = url ? httpHost(*url) : std::nullopt;
  // The body carries the access key: never to an address that is not the camera's own.
  if (!key || !lan || lan->empty() || !host || *host != *lan) return answer(false);
  nlohmann::ordered_json body;
  body["meta"]["locale"] = "zh";
  body["meta"]["localtz"] = "480";
  body["data"]["accessKey"] = *key;
  poster_(*url, body.dump(), kProbeTimeout_ms,
          [id, answer = std::move(answer)](std::optional<std::string> reply) {
            const auto deviceId = reply ? replyDeviceId(*reply) : std::nullopt;
            DLOG_DEBUG("NSJSONSerialization", deviceId.value_or("(null)"));
            answer(deviceId && *deviceId == id);
          });
}

void KRGetPlayUrlManager::cameraIsInLanWitHCameraID(const std::string& id, std::function<void()> success,
                                                    std::function<void()> failed) {
  {
    std::lock_guard l(mutex_);
    cameraID_ = id;
  }
  // self keeps the manager alive until the probe answers.
  probe(id, [self = shared_from_this(), success = std::move(success),
             failed = std::move(failed)](bool found) { found ? success() : failed(); });
}

void KRGetPlayUrlManager::getPlayUrlWithCameraID(const std::string& id, Success success, Failed failed) {
  {
    std::lock_guard l(mutex_);
    channelNum_ = -1;
    needToQiut_ = false;
    cameraID_ = id;
  }
  // Offline fails with 1 straight away through the given callback, before the new callbacks are
  // stored.
  if (!cameraIsOnline()) return failed(1);
  std::string quality;
  {
    std::lock_guard l(mutex_);
    // A quality set earlier is kept; otherwise the camera's default, or empty when it has none.
    if (qualiNum_.empty()) qualiNum_ = source_->getDefaultCameraReslutionNum(id).value_or("");
    quality = qualiNum_;
    getPlayUrlSuccess_ = std::move(success);
    getPlayUrlFail_ = std::move(failed);
  }
  const auto cameraWan = source_->getCameraWanIP(id);
  const std::string appWan = source_->appWanIp();
  // A missing or different camera WAN address means no shared LAN, so the probe is skipped in
  // favour of UPnP.
  if (!cameraWan || *cameraWan != appWan) return cameraGetUPNPUrl(quality);
  probe(id, [self = shared_from_this(), quality](bool found) {
    found ? self->playLocalCameraStream(quality) : self->cameraGetUPNPUrl(quality);
  });
}

// Succeeds with type 1; an error fails with 2, and an empty address without error calls neither
// callback.
void KRGetPlayUrlManager::playLocalCameraStream(const std::string& quality) {
  source_->getLocalPlayUrl(
      cameraID(), quality,
      [self = shared_from_this()](PlayUrlSource::Text address, PlayUrlSource::Text error) {
        if (error) {
          DLOG_WARNING(*error);
          self->fail(2);
        } else if (address && !address->empty()) {
          self->succeed(*address, 1);
        }
      });
}

void KRGetPlayUrlManager::cameraGetUPNPUrl(const std::string& quality) {
  auto self = shared_from_this();
  // UPnP is tried only when the camera reports "1"; otherwise, or when UPnP returns an empty
  // address, the relay path starts on the background queue.
  if (source_->cameraIsSupportUPNP(cameraID()).value_or("") != "1") {
    background_([self] { self->globalP2PR(); });
    return;
  }
  source_->getUPNPPlayUrl(cameraID(), quality,
                          [self](PlayUrlSource::Text address, PlayUrlSource::Text error) {
                            if (error) {
                              DLOG_WARNING(*error);
                              self->fail(2);
                            } else if (address && !address->empty()) {
                              self->succeed(*address, 2);
                            } else {
                              self->background_([self] { self->globalP2PR(); });
                            }
                          });
}

// Asks the server to start the stream; an empty relay fails with 2 unless a reset is pending.
// Otherwise a new helper and free port are stored and the relay opened: a channel posts the
// rewritten address as type 3 on the main queue, a relay failure fails with 5.
void KRGetPlayUrlManager::globalP2PR() {
  const std::string id = cameraID();
  const std::string servers = source_->getP2PServerUrl(id).value_or("");
  DLOG_DEBUG("beginP2P -----", servers);
  auto self = shared_from_this();
  source_->getP2PserverStart(
      id, qualiNum(),
      [self, id, servers](PlayUrlSource::Text relay, PlayUrlSource::Text url, PlayUrlSource::Text) {
        if (!relay || relay->empty()) {
          if (!self->needToQiut()) self->fail(2);
          return;
        }
        auto helper = self->helpers_();
        const int port = get_free_port();
        {
          std::lock_guard l(self->mutex_);
          self->P2PHelper_ = helper;
          self->localPort_ = port;
        }
        DLOG_DEBUG("beginP2P__start");
        const std::string playUrl = url.value_or("");
        helper->tcpRelayInitWithDeviceID(
            id, servers, *relay, port,
            [self, playUrl, port](const std::string& channel) {
              bool quit = false;
              {
                std::lock_guard l(self->mutex_);
                // A non-numeric channel text parses as 0.
                self->channelNum_ = static_cast<int>(std::strtol(channel.c_str(), nullptr, 10));
                quit = self->needToQiut_;
              }
              // reset() ran while the channel was still -1 and only set the flag; now that the
              // channel is known, a second reset tears it down.
              if (quit) return self->reset();
              self->mainQueue_.post([self, playUrl, port] {
                // A play address without a scheme or "/live/" calls neither callback.
                if (auto rewritten = rewriteRelayUrl(playUrl, port)) self->succeed(*rewritten, 3);
              });
            },
            [self](const std::string&) {
              {
                std::lock_guard l(self->mutex_);
                // -2 marks a failed relay so reset() no longer waits on it and deinits channel -2
                // instead.
                self->channelNum_ = -2;
              }
              if (!self->needToQiut()) self->fail(5);
            });
      });
}

void KRGetPlayUrlManager::changeResolutionWithCameraID(const std::string& id, const std::string& quality,
                                                       int liveType, Success success, Failed failed) {
  {
    std::lock_guard l(mutex_);
    qualiNum_ = quality;
    cameraID_ = id;
    getPlayUrlSuccess_ = std::move(success);
    getPlayUrlFail_ = std::move(failed);
  }
  auto self = shared_from_this();
  // liveType names the route in use, matching the success types: 1 LAN, 2 UPnP, 3 relay; any other
  // value only stores the quality and callbacks.
  switch (liveType) {
    case 1:
      playLocalCameraStream(quality);
      break;
    case 2:
      source_->getUPNPPlayUrl(id, quality, [self](PlayUrlSource::Text address, PlayUrlSource::Text error) {
        if (error)
          self->fail(2);
        else if (address && !address->empty())
          self->succeed(*address, 2);
      });
      break;
    case 3:
      // The relay already open is reused: only the new address is rewritten onto the stored
      // localPort_, and the returned relay text is ignored.
      source_->getP2PserverStart(
          id, quality, [self](PlayUrlSource::Text, PlayUrlSource::Text url, PlayUrlSource::Text error) {
            if (error) return self->fail(2);
            if (auto rewritten = rewriteRelayUrl(url.value_or(""), self->localPort()))
              self->succeed(*rewritten, 3);
          });
      break;
    default:
      break;
  }
}

// Does nothing without a helper. On the background queue, a channel of -1 means the relay has not
// answered yet, so only needToQiut_ is set and the channel callback resets again later; otherwise
// the helper deinits the channel and is dropped 300 ms later on the main queue.
void KRGetPlayUrlManager::reset() {
  if (!hasP2PHelper()) return;
  auto self = shared_from_this();
  background_([self] {
    std::shared_ptr<KRP2PHelper> helper;
    int channel = 0;
    {
      std::lock_guard l(self->mutex_);
      if (self->channelNum_ == -1) {
        self->needToQiut_ = true;
        return;
      }
      helper = self->P2PHelper_;
      channel = self->channelNum_;
    }
    if (helper) helper->tcpRelayDeinit(channel);
    self->mainQueue_.postAfter(std::chrono::milliseconds(300), [self] {
      std::lock_guard l(self->mutex_);
      self->P2PHelper_.reset();
    });
  });
}

}  // namespace norvale::session
