// deps: norvale::cloud norvale::simcloud
// The cost of one signed cloud request (gate-free client, signing adapter,
// curl worker, main-queue hand-over, envelope decoding) on a reused
// connection, against a bare libcurl POST of the same body to the same
// simulated cloud on loopback.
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

void BM_SignedRequest(benchmark::State& state) {
  QuietStdout quiet;
  platform::MainQueue queue;
  cloud::AFNetClient client(world().config(queue));
  cloud::DynamicUrlNetRequest<cloud::SuccessResultModel> request(world().host, "v1/bench", benchBody());
  for (auto _ : state) {
    bool done = false;
    client.send(
        request,
        [&](auto record, auto error) {
          if (error || !record) state.SkipWithError("request failed");
          done = true;
        },
        std::make_shared<cloud::NetAdapter>(request));
    while (!done)
      if (queue.runUntilIdle() == 0) std::this_thread::yield();
  }
  world().cloud->clearRequests();
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

void BM_BareCurl(benchmark::State& state) {
  const std::string body = cloud::wireBodyText(benchBody());
  const std::string url = world().host + "/v1/bench";
  const std::string ca = (world().dir / "ca.pem").string();
  CURL* easy = curl_easy_init();
  curl_slist* connectTo = curl_slist_append(nullptr, "::127.0.0.1:");
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
  curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  for (auto _ : state) {
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("bare request failed");
  }
  curl_easy_cleanup(easy);
  curl_slist_free_all(connectTo);
  curl_slist_free_all(headers);
  world().cloud->clearRequests();
}

BENCHMARK(BM_BareCurl)->UseRealTime();
BENCHMARK(BM_SignedRequest)->UseRealTime();

}  // namespace

NORVALE_BENCH_RATIOS({{"BM_SignedRequest", "BM_BareCurl"}});
