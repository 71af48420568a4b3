// deps: norvale::p2p
// Reliable channels over loopback against TCP over loopback: bulk throughput
// and CPU per MB with one and four channels (connections), round trips of
// 64-byte messages at 0 % and 2 % loss, and four paced 4 Mbit/s streams at
// 2 % loss with their delay percentiles. The TCP rows at 2 % lose that share
// of their segments too: a socket filter on both ends drops them at random,
// so TCP retransmits as it would on a lossy path. The bulk rows report how
// close a channel comes to what algorithm 1 allows at the send interval it
// settled on, and the CPU per MB against TCP's. The work runs on channel
// and peer threads, so every row counts the whole process's CPU time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <linux/filter.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "p2p/PPPP_API.h"
#include "p2p/impairment.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"
#include "p2p/session_ops.h"
#include "support/ratio_main.h"

using namespace norvale::p2p;

namespace {

constexpr size_t kBulkBytes = 8u << 20;

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Pair {
  int a = -1;
  int b = -1;
  bool ok = false;
  explicit Pair(double loss = 0, uint8_t algo = 1) {
    PPPP_Initialize("1");
    ok = PairLoopbackSessions(&a, &b, algo, algo) == 0;
    if (ok && loss > 0) {
      Impairment imp;
      imp.drop = loss;
      imp.seed = 11;
      SetImpairment(Skt(a), imp);
      imp.seed = 13;
      SetImpairment(Skt(b), imp);
    }
  }
  ~Pair() {
    if (!ok) return;
    ClearImpairment(Skt(a));
    ClearImpairment(Skt(b));
    PPPP_ForceClose(a);
    PPPP_ForceClose(b);
  }
  static int Skt(int h) {
    std::lock_guard lock(TheLock);
    return gSession[h].skt;
  }
};

// The rows each channel benchmark and its TCP reference run: the same
// arguments (channels or loss in %), wall-clock time, the whole process's
// CPU time.
void Rows(benchmark::internal::Benchmark* b, int64_t first, int64_t second, int64_t iterations) {
  b->Arg(first)
      ->Arg(second)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime()
      ->Iterations(iterations);
}
void BulkRows(benchmark::internal::Benchmark* b) { Rows(b, 1, 4, 3); }
void RoundTripRows(benchmark::internal::Benchmark* b) { Rows(b, 0, 2, 200); }
void LiveRows(benchmark::internal::Benchmark* b) { Rows(b, 0, 2, 1); }

// Moves `bytes` over `channels` channels of a session pair; false on an error.
bool P2pBulk(const Pair& p, int channels, size_t bytes) {
  std::atomic<bool> ok{true};
  std::vector<std::thread> threads;
  const size_t per = bytes / static_cast<size_t>(channels);
  for (int c = 0; c < channels; ++c) {
    threads.emplace_back([&, c] {
      std::vector<char> chunk(16384, 'p');
      for (size_t sent = 0; sent < per && ok; sent += chunk.size()) {
        if (PPPP_Write(p.a, static_cast<uint8_t>(c), chunk.data(), static_cast<int>(chunk.size())) < 0)
          ok = false;
        // Keep the queue bounded, as a live source would.
        uint32_t written = 0;
        while (ok && PPPP_Check_Buffer(p.a, static_cast<uint8_t>(c), &written, nullptr) == 0 &&
               written > (2u << 20)) {
          mSecSleep(1);
        }
      }
    });
    threads.emplace_back([&, c] {
      std::vector<char> buf(65536);
      size_t got = 0;
      while (got < per && ok) {
        int size = static_cast<int>(std::min(buf.size(), per - got));
        const int rc = PPPP_Read(p.b, static_cast<uint8_t>(c), buf.data(), &size, 100);
        if (rc != 0 && rc != ERROR_PPPP_TIME_OUT) ok = false;
        got += static_cast<size_t>(size);
      }
    });
  }
  for (auto& t : threads) t.join();
  return ok;
}

struct TcpPair {
  int client = -1;
  int server = -1;
  TcpPair() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = MakeAddr("127.0.0.1", 0);
    socklen_t len = sizeof(a);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    server = accept(listener, nullptr, nullptr);
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    close(listener);
  }
  ~TcpPair() {
    close(client);
    close(server);
  }
  // Drops `loss` of the segments arriving at either end, at random.
  bool SetLoss(double loss) {
    if (loss <= 0) return true;
    const auto keep_from = static_cast<uint32_t>(loss * 4294967296.0);
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_RANDOM)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, keep_from, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    sock_fprog prog{static_cast<unsigned short>(sizeof(code) / sizeof(code[0])), code};
    return setsockopt(client, SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof(prog)) == 0 &&
           setsockopt(server, SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof(prog)) == 0;
  }
};

// CPU seconds per MB of the bulk rows, by channel count, for the ratio.
std::map<int64_t, double>& P2pCpuPerMb() {
  static std::map<int64_t, double> m;
  return m;
}

void TcpBulk(std::vector<TcpPair>& pairs, size_t bytes) {
  std::vector<std::thread> threads;
  const size_t per = bytes / pairs.size();
  for (auto& p : pairs) {
    threads.emplace_back([&p, per] {
      std::vector<char> chunk(16384, 't');
      for (size_t sent = 0; sent < per;) {
        const ssize_t n = send(p.client, chunk.data(), std::min(chunk.size(), per - sent), 0);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
      }
    });
    threads.emplace_back([&p, per] {
      std::vector<char> buf(65536);
      for (size_t got = 0; got < per;) {
        const ssize_t n = recv(p.server, buf.data(), buf.size(), 0);
        if (n <= 0) return;
        got += static_cast<size_t>(n);
      }
    });
  }
  for (auto& t : threads) t.join();
}

void BM_ChannelThroughput(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Pair p;
  if (!p.ok) {
    state.SkipWithError("no session pair");
    return;
  }
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double c0 = ProcessCpuSeconds();
    const double w0 = NowSeconds();
    if (!P2pBulk(p, channels, kBulkBytes)) state.SkipWithError("transfer failed");
    wall += NowSeconds() - w0;
    cpu += ProcessCpuSeconds() - c0;
  }
  int32_t interval_ms = 0;
  {
    std::lock_guard lock(TheLock);
    interval_ms = gSession[p.a].nSendInterval_ms;
  }
  const double mb = static_cast<double>(kBulkBytes) * static_cast<double>(state.iterations()) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(kBulkBytes) * state.iterations());
  state.counters["cpu_s_per_MB"] = cpu / mb;
  P2pCpuPerMb()[channels] = cpu / mb;
  // What algorithm 1 allows: 120 blocks of 1024 bytes in flight per channel
  // and send step, one step per send interval. The interval starts at 8 ms
  // and shrinks to the measured round trip (1 ms on loopback): the bound is
  // taken at the interval the session runs at.
  state.counters["send_interval_ms"] = interval_ms;
  const double limit_bytes_per_s = 120.0 * 1024 / (std::max(interval_ms, 1) / 1000.0) * channels;
  const double of_limit = mb * 1e6 / wall / limit_bytes_per_s;
  state.counters["of_flow_limit"] = of_limit;
  char note[96];
  std::snprintf(note, sizeof note, "bound at the %d ms send interval in use", interval_ms);
  norvale::bench::reportRatio(
      "channel throughput / flow-control bound, " + std::to_string(channels) + " channel(s)", of_limit, note);
}
BENCHMARK(BM_ChannelThroughput)->Apply(BulkRows);

void BM_TcpLoopback(benchmark::State& state) {
  std::vector<TcpPair> pairs(static_cast<size_t>(state.range(0)));
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = ProcessCpuSeconds();
    TcpBulk(pairs, kBulkBytes);
    cpu += ProcessCpuSeconds() - c0;
  }
  const double mb = static_cast<double>(kBulkBytes) * static_cast<double>(state.iterations()) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(kBulkBytes) * state.iterations());
  state.counters["cpu_s_per_MB"] = cpu / mb;
  const auto p2p = P2pCpuPerMb().find(state.range(0));
  if (p2p != P2pCpuPerMb().end() && cpu > 0)
    norvale::bench::reportRatio(
        "channel CPU per MB / TCP CPU per MB, " + std::to_string(state.range(0)) + " channel(s)",
        p2p->second / (cpu / mb), "whole process, both ends");
}
BENCHMARK(BM_TcpLoopback)->Apply(BulkRows);

void Percentiles(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p90_ms"] = at(0.90);
  state.counters["p99_ms"] = at(0.99);
}

void BM_RoundTrip64(benchmark::State& state) {
  Pair p(static_cast<double>(state.range(0)) / 100.0);
  if (!p.ok) {
    state.SkipWithError("no session pair");
    return;
  }
  std::vector<double> samples;
  char msg[64] = {};
  for (auto _ : state) {
    const double t0 = NowSeconds();
    int size = 64;
    if (PPPP_Write(p.a, 0, msg, 64) != 64) state.SkipWithError("write failed");
    char echo[64];
    for (int got = 0; got < 64;) {
      size = 64 - got;
      if (PPPP_Read(p.b, 0, echo + got, &size, 1000) < 0 && size == 0) break;
      got += size;
    }
    PPPP_Write(p.b, 0, echo, 64);
    for (int got = 0; got < 64;) {
      size = 64 - got;
      if (PPPP_Read(p.a, 0, msg + got, &size, 1000) < 0 && size == 0) break;
      got += size;
    }
    samples.push_back((NowSeconds() - t0) * 1000);
  }
  Percentiles(state, samples);
}
BENCHMARK(BM_RoundTrip64)->Apply(RoundTripRows);

void BM_TcpRoundTrip64(benchmark::State& state) {
  TcpPair p;
  if (!p.SetLoss(static_cast<double>(state.range(0)) / 100.0)) return state.SkipWithError("no loss filter");
  std::vector<double> samples;
  char msg[64] = {};
  for (auto _ : state) {
    const double t0 = NowSeconds();
    send(p.client, msg, 64, 0);
    recv(p.server, msg, 64, MSG_WAITALL);
    send(p.server, msg, 64, 0);
    recv(p.client, msg, 64, MSG_WAITALL);
    samples.push_back((NowSeconds() - t0) * 1000);
  }
  Percentiles(state, samples);
}
BENCHMARK(BM_TcpRoundTrip64)->Apply(RoundTripRows);

// One live stream: a 1000-byte frame every 2 ms, each stamped with the time
// it is written.
constexpr int kLiveFrames = 1500;
constexpr int kFrameSize = 1000;

template <class Write>
void SendLive(Write write) {
  char frame[kFrameSize] = {};
  const double start = NowSeconds();
  for (int i = 0; i < kLiveFrames; ++i) {
    while (NowSeconds() < start + i * 0.002) mSecSleep(1);
    const double t = NowSeconds();
    std::memcpy(frame, &t, sizeof(t));
    write(frame);
  }
}

// The delays (ms) of the frames of every stream, from write to read.
struct LiveDelays {
  std::vector<double> ms;
  std::mutex mutex;

  // Reads one stream's frames until all have come or `read` fails.
  template <class Read>
  void Receive(Read read) {
    char frame[kFrameSize];
    std::vector<double> local;
    for (int i = 0; i < kLiveFrames; ++i) {
      if (!read(frame)) break;
      double t;
      std::memcpy(&t, frame, sizeof(t));
      local.push_back((NowSeconds() - t) * 1000);
    }
    std::lock_guard lock(mutex);
    ms.insert(ms.end(), local.begin(), local.end());
  }
};

// Four live 4 Mbit/s streams for 3 s at the given loss.
void BM_LiveStreams(benchmark::State& state) {
  Pair p(static_cast<double>(state.range(0)) / 100.0);
  if (!p.ok) {
    state.SkipWithError("no session pair");
    return;
  }
  LiveDelays delays;
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (uint8_t c = 0; c < 4; ++c) {
      threads.emplace_back(
          [&p, c] { SendLive([&](char* frame) { PPPP_Write(p.a, c, frame, kFrameSize); }); });
      threads.emplace_back([&p, &delays, c] {
        delays.Receive([&](char* frame) {
          int got = 0;
          while (got < kFrameSize) {
            int size = kFrameSize - got;
            const int rc = PPPP_Read(p.b, c, frame + got, &size, 1000);
            got += size;
            if (rc < 0 && rc != ERROR_PPPP_TIME_OUT) return false;
          }
          return true;
        });
      });
    }
    for (auto& t : threads) t.join();
  }
  Percentiles(state, delays.ms);
}
BENCHMARK(BM_LiveStreams)->Apply(LiveRows);

// The same four paced streams over TCP connections, as the reference.
void BM_TcpLiveStreams(benchmark::State& state) {
  std::vector<TcpPair> pairs(4);
  for (auto& tp : pairs)
    if (!tp.SetLoss(static_cast<double>(state.range(0)) / 100.0))
      return state.SkipWithError("no loss filter");
  LiveDelays delays;
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (auto& tp : pairs) {
      threads.emplace_back([&tp] { SendLive([&](char* frame) { send(tp.client, frame, kFrameSize, 0); }); });
      threads.emplace_back([&tp, &delays] {
        delays.Receive(
            [&](char* frame) { return recv(tp.server, frame, kFrameSize, MSG_WAITALL) == kFrameSize; });
      });
    }
    for (auto& t : threads) t.join();
  }
  Percentiles(state, delays.ms);
}
BENCHMARK(BM_TcpLiveStreams)->Apply(LiveRows);

}  // namespace

NORVALE_BENCH_RATIOS({{"BM_ChannelThroughput", "BM_TcpLoopback"},
                      {"BM_RoundTrip64", "BM_TcpRoundTrip64"},
                      {"BM_LiveStreams", "BM_TcpLiveStreams"}});
