// deps: norvale::cloud norvale::simcloud
// The cost of one signed cloud request (gate-free client, signing adapter,
// curl worker, main-queue hand-over, envelope decoding) on a reused
// connection, against a bare libcurl POST of the same body to the same
// simulated cloud on loopback, run in alternating rounds. Both sides sleep
// while they wait: the bare request in libcurl's poll, the signed one on the
// main queue until the worker wakes it.
#include <cstdio>
#include <filesystem>
#include <memory>

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "cloud/af_net_client.h"
#include "cloud/net_adapter.h"
#include "cloud/net_request.h"
#include "platform/main_queue.h"
#include "simcloud/cert_forge.h"
#include "simcloud/sim_cloud.h"
#include "support/interleave.h"
#include "support/queue_pump.h"
#include "support/quiet_stdout.h"
#include "support/ratio_main.h"

namespace {

using namespace norvale;

struct World {
  World() {
    char pattern[] = "/tmp/norvale-bench-XXXXXX";
    dir = mkdtemp(pattern);
    ca = simcloud::makeAuthority("bench CA");
    simcloud::CertificateProfile profile;
    profile.commonName = "*.cloud.test";
    profile.dnsNames = {"*.cloud.test"};
    cloud = std::make_unique<simcloud::SimCloud>(simcloud::issue(profile, &ca),
                                                 std::vector<simcloud::Credential>{ca});
    ca.writeCertificate(dir / "ca.pem");
    port = cloud->start();
    cloud->route("/api/v1/bench", [](const simcloud::Recorded&) {
      return simcloud::Reply::ok({{"value", true}});
    });
    host = "https://sdc.cloud.test:" + std::to_string(port) + "/api";
  }
  ~World() {
    cloud->stop();
    std::filesystem::remove_all(dir);
  }
  cloud::HttpSessionConfig config(platform::MainQueue& queue) const {
    cloud::PinnedKeysPolicy pins;
    pins.keys = cloud::publicKeysOfCertificateFile(dir / "ca.pem");
    cloud::HttpSessionConfig c;
    c.trust = std::make_shared<cloud::RizavidarServerTrustPolicyManager>("cloud.test", pins);
    c.caFile = dir / "ca.pem";
    c.connectTo = {"::127.0.0.1:"};
    c.mainQueue = &queue;
    return c;
  }
  std::filesystem::path dir;
  simcloud::Credential ca;
  std::unique_ptr<simcloud::SimCloud> cloud;
  int port = 0;
  std::string host;
};

World& world() {
  static World* w = new World();
  return *w;
}

cloud::OrderedJson benchBody() {
  return cloud::OrderedJson{{"meta", {{"locale", "en"}, {"localtz", 60}, {"appName", "norvale"}}},
                            {"data", {{"deviceId", "cam/1"}, {"page", 1}}}};
}

using bench::QuietStdout;

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

// One bare libcurl POST of the same bytes on its own reused connection: the
// body and the headers of a request signed once, so the server does the
// same work for both sides.
class BareCurl {
 public:
  BareCurl() : body_(cloud::wireBodyText(benchBody())), url_(world().host + "/v1/bench") {
    const std::string ca = (world().dir / "ca.pem").string();
    easy_ = curl_easy_init();
    connectTo_ = curl_slist_append(nullptr, "::127.0.0.1:");
    cloud::DynamicUrlNetRequest<cloud::SuccessResultModel> request(world().host, "v1/bench", benchBody());
    cloud::HttpRequest signedOnce;
    signedOnce.method = "POST";
    signedOnce.url = url_;
    signedOnce.body = body_;
    signedOnce.setHeader("Content-Type", "application/json");
    signedOnce = cloud::NetAdapter(request).adapt(std::move(signedOnce));
    for (const auto& [name, value] : signedOnce.headers)
      headers_ = curl_slist_append(headers_, (name + ": " + value).c_str());
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectTo_);
    curl_easy_setopt(easy_, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, discard);
  }
  ~BareCurl() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(connectTo_);
    curl_slist_free_all(headers_);
  }
  BareCurl(const BareCurl&) = delete;
  BareCurl& operator=(const BareCurl&) = delete;
  bool send() { return curl_easy_perform(easy_) == CURLE_OK; }

 private:
  std::string body_, url_;
  CURL* easy_ = nullptr;
  curl_slist* connectTo_ = nullptr;
  curl_slist* headers_ = nullptr;
};

// The product's path: the request signed and sent on the client's worker,
// its reply decoded and handed over on the main queue, which sleeps until
// woken as the application's event loop does.
class SignedClient {
 public:
  SignedClient() : client_(world().config(queue_)), pump_(queue_) {}
  bool send() {
    bool done = false, ok = false;
    client_.send(
        request_,
        [&](auto record, auto error) {
          ok = record && !error;
          done = true;
        },
        std::make_shared<cloud::NetAdapter>(request_));
    return pump_.until([&] { return done; }) && ok;
  }

 private:
  platform::MainQueue queue_;
  cloud::AFNetClient client_;
  bench::QueuePump pump_;
  cloud::DynamicUrlNetRequest<cloud::SuccessResultModel> request_{world().host, "v1/bench", benchBody()};
};

// Rounds of 20 signed requests and 20 bare ones, alternating which goes
// first; each side keeps its connection open across rounds.
void BM_SignedVsBareCurl(benchmark::State& state) {
  QuietStdout quiet;
  SignedClient subject;
  BareCurl reference;
  bool ok = subject.send() && reference.send();  // both connections open before timing
  bench::Interleaved rounds;
  for (auto _ : state)
    rounds.round(
        20, [&] { ok = subject.send() && ok; }, [&] { ok = reference.send() && ok; });
  if (!ok) return state.SkipWithError("a request failed");
  state.counters["signed_us"] = rounds.subject_s() * 1e6;
  state.counters["bare_us"] = rounds.reference_s() * 1e6;
  bench::reportRatio("signed request / bare libcurl", rounds.ratio(), rounds.note() + ", goal <= 1.2");
  world().cloud->clearRequests();
}
BENCHMARK(BM_SignedVsBareCurl)->Unit(benchmark::kMillisecond);

}  // namespace

NORVALE_BENCH_RATIOS({});
