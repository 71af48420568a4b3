// The RTSP client against GStreamer's RTSP server and a listener that never
// answers, both on loopback.
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "media/audio/adts.h"
#include "media/c_handle.h"
#include "media/camera_codec.h"
#include "media/mp4/se_mp4.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "video_streams.h"

namespace norvale::media {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// One callback delivery unpacked from its fixed header: codec type, frame kind, a millisecond time
// and the payload, plus whether the length the callback reported equals the 24 header bytes plus
// the payload length the header declares.
struct Frame {
  int type = 0;
  int kind = 0;
  std::uint32_t ms = 0;
  Bytes payload;
  bool length_matches = false;
};

// Gathers frames from the client's callback thread while the test thread polls them; every access
// to frames goes through the mutex because both threads touch the vector at once.
struct Collector {
  std::mutex mutex;
  std::vector<Frame> frames;

  // Reads the header by byte offset: the type from bytes 0 to 3, the kind from byte 4, the payload
  // length from bytes 8 to 11 and the time from bytes 12 to 15, with the payload starting at byte
  // 24. A 1000-byte payload sets length_matches only when length is 1024. It always returns 0 to
  // the client.
  static int on_frame(unsigned char* data, unsigned int length, void* user) {
    auto* self = static_cast<Collector*>(user);
    Frame f;
    std::int32_t payload = 0;
    std::memcpy(&f.type, data, 4);
    f.kind = data[4];
    std::memcpy(&payload, data + 8, 4);
    std::memcpy(&f.ms, data + 12, 4);
    // The length check is only recorded here; the test body asserts it later over all frames.
    f.length_matches = length == 24u + static_cast<unsigned>(payload);
    f.payload.assign(data + 24, data + 24 + payload);
    // The frame is built before locking, so the lock covers only the append.
    std::lock_guard lock(self->mutex);
    self->frames.push_back(std::move(f));
    return 0;
  }
  // Counts frames whose kind equals either argument. kind comes from one unsigned byte, so the
  // default -1 never matches and count(14) counts a single kind.
  std::size_t count(int kind_a, int kind_b = -1) {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const auto& f : frames) n += f.kind == kind_a || f.kind == kind_b;
    return n;
  }
  // Returns a copy made under the lock, so callers can loop over it while callbacks keep
  // appending.
  std::vector<Frame> all() {
    std::lock_guard lock(mutex);
    return frames;
  }
};

// GStreamer's RTSP server with an MP4 of `seconds` of H.264 and 16 kHz AAC
// (`size` pictures, encoder settings `video`).
class Peer {
 public:
  explicit Peer(int seconds, const std::string& size = "320x240",
                const std::string& video = "-preset ultrafast -bf 0 -g 25") {
    const auto file = test::make_stream("rtsp_source_" + std::to_string(seconds) + "s_" + size + "_" +
                                            std::to_string(std::hash<std::string>()(video)) + ".mp4",
                                        "testsrc2=size=" + size + ":rate=25", 0,
                                        "-f lavfi -i sine=sample_rate=16000 -t " + std::to_string(seconds) +
                                            " -pix_fmt yuv420p -c:v libx264 " + video +
                                            " -ac 1 -c:a aac -movflags +faststart -f mp4");
    source = file;
    const std::string script = std::string(NORVALE_SOURCE_DIR) + "/tools/rtsppeer/rtsp_peer.py";
    EXPECT_TRUE(process_.Start({"/usr/bin/python3", script, "--file", file.string()}, {}));
    const std::string line = process_.LineStartingWith("ready ", 20000);
    // On failure url stays empty, and each test stops at its ASSERT_FALSE(peer.url.empty()).
    EXPECT_FALSE(line.empty()) << "the RTSP peer did not start";
    // substr(6) drops the six characters of "ready ", leaving the port.
    if (!line.empty()) url = "rtsp://127.0.0.1:" + line.substr(6) + "/live";
  }
  std::string url;
  std::filesystem::path source;

 private:
  // The child process running the peer script, held for the Peer's lifetime.
  norvale::test::ChildProcess process_;
};

// The SPS of a key frame's payload.
Bytes sps_of(const Frame& f) {
  // Walks the Annex B units and returns the first one with NAL type 7, from its payload offset to
  // its end; a frame without one gives an empty result.
  for (const auto& u : split_annexb(f.payload))
    if (h264_nal_type(f.payload[u.payload]) == 7)
      return Bytes(f.payload.begin() + u.payload, f.payload.begin() + u.end);
  return {};
}

class RtspClient : public ::testing::Test {
 protected:
  // The collector's address is the user pointer that on_frame casts back. collector is declared
  // before client, so client is destroyed first while the collector still exists.
  void SetUp() override { ASSERT_EQ(RTSP_Create(client.put(), &Collector::on_frame, &collector), 0); }
  Collector collector;
  RTSPHandle client;
};

TEST_F(RtspClient, DeliversTheServersFramesUntilClosed) {
  Peer peer(4);
  ASSERT_FALSE(peer.url.empty());
  ASSERT_EQ(RTSP_OpenUrl(client.get(), peer.url.c_str(), nullptr), 0);
  // At 25 pictures a second, 40 video frames take 1.6 s of the 4-s stream; audio frames (kind 14)
  // must reach 40 as well.
  EXPECT_TRUE(norvale::test::eventually(
      [&] { return collector.count(0, 1) >= 40 && collector.count(14) >= 40; }, 15s));
  ASSERT_EQ(RTSP_CloseUrl(client.get()), 0);
  const std::size_t at_close = collector.all().size();
  // Any callback in these 300 ms would make the size grow past the count taken at close.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(collector.all().size(), at_close) << "no callback after close";

  std::size_t keys = 0;
  std::uint32_t last_video_ms = 0;
  for (const Frame& f : collector.all()) {
    EXPECT_TRUE(f.length_matches);
    if (f.kind == 0 || f.kind == 1) {
      EXPECT_EQ(f.type, kAVCodecH264);
      // Times must not decrease across key frames (kind 0) and other pictures (kind 1) together.
      EXPECT_GE(f.ms, last_video_ms) << "video times go forward";
      last_video_ms = f.ms;
      // Kind 1 frames get only the type and time checks; kind 0 frames are counted as key frames
      // and their units checked.
      if (f.kind == 1) continue;
      ++keys;
      // The configuration leads each key frame, then its picture.
      const auto units = split_annexb(f.payload);
      // At least three units: an SPS (type 7), then a PPS (type 8), then room for the IDR picture
      // (type 5) searched for below.
      ASSERT_GE(units.size(), 3u);
      EXPECT_EQ(h264_nal_type(f.payload[units[0].payload]), 7);
      EXPECT_EQ(h264_nal_type(f.payload[units[1].payload]), 8);
      bool idr = false;
      for (const auto& u : units) idr = idr || h264_nal_type(f.payload[u.payload]) == 5;
      EXPECT_TRUE(idr);
    } else {
      EXPECT_EQ(f.kind, 14);
      EXPECT_EQ(f.type, kAVCodecAAC);
      // Each audio frame must be exactly one ADTS frame, with the 16 kHz mono layout of the peer's
      // sine track and a header length equal to the payload size.
      const auto head = parse_adts_head(f.payload);
      ASSERT_TRUE(head);
      EXPECT_EQ(head->sample_rate_hz, 16000);
      EXPECT_EQ(head->channels, 1);
      EXPECT_EQ(head->frame_length, static_cast<int>(f.payload.size()));
    }
  }
  // With -g 25 at 25 fps a key frame starts every 25 pictures, so 40 or more pictures include
  // those at 0 and 25.
  EXPECT_GE(keys, 2u) << "a key frame each second";
}

// The stream of the first server ends; the client opens the address set
// meanwhile, where another server serves another picture size.
TEST_F(RtspClient, ALiveStreamThatEndsIsOpenedAgainAtTheAddressSetLast) {
  Peer first(2);  // 50 pictures, then the server ends the stream
  Peer second(4, "160x120");
  ASSERT_FALSE(first.url.empty());
  ASSERT_FALSE(second.url.empty());
  ASSERT_EQ(RTSP_OpenUrl(client.get(), first.url.c_str(), nullptr), 0);
  // Sets the next address while the first stream still plays; the client is expected to switch to
  // it once the first stream ends.
  ASSERT_EQ(RTSP_ResetUrl(client.get(), second.url.c_str()), 0);
  // Lists SPS units in arrival order, adding one only when it differs from the last, so a run of
  // key frames from one server counts once.
  auto sizes = [&] {
    std::vector<Bytes> seen;
    for (const Frame& f : collector.all())
      if (f.kind == 0 && (seen.empty() || seen.back() != sps_of(f))) seen.push_back(sps_of(f));
    return seen;
  };
  // The first server sends 50 pictures, so more than 70 means at least 20 came from the second.
  EXPECT_TRUE(
      norvale::test::eventually([&] { return sizes().size() >= 2 && collector.count(0, 1) > 70; }, 20s))
      << collector.count(0, 1) << " pictures";
  EXPECT_EQ(RTSP_CloseUrl(client.get()), 0);
  const auto seen = sizes();
  // Exactly two entries: the first server and then the second, with no return to the first.
  ASSERT_EQ(seen.size(), 2u) << "the first server's configuration, then the second's";
  EXPECT_NE(seen[0], seen[1]);
}

// A lossless 1080p key frame is far larger than the usual frame buffer: it
// still arrives whole.
TEST_F(RtspClient, KeyFramesLargerThanTheUsualBufferArriveWhole) {
  // Noise on every frame with -qp 0 at 1920x1080 makes the first key frame very large.
  Peer peer(1, "1920x1080", "-vf noise=alls=40:allf=t -preset ultrafast -qp 0 -bf 0 -g 25");
  ASSERT_FALSE(peer.url.empty());
  long first_packet = 0;
  // The size of the first video packet stored in the file, which is that key frame.
  for (const auto& row : test::probe(peer.source, "-select_streams v -show_entries packet=size")) {
    if (row.at("section") == "packet") {
      first_packet = std::stol(row.at("size"));
      break;
    }
  }
  // A precondition rather than a result: the test means nothing unless that packet is larger than
  // SEMP4_FRAME_BUFFER_SIZE.
  ASSERT_GT(first_packet, SEMP4_FRAME_BUFFER_SIZE);
  ASSERT_EQ(RTSP_OpenUrl(client.get(), peer.url.c_str(), nullptr), 0);
  EXPECT_TRUE(norvale::test::eventually([&] { return collector.count(0) >= 1; }, 15s));
  ASSERT_EQ(RTSP_CloseUrl(client.get()), 0);
  for (const Frame& f : collector.all()) {
    if (f.kind != 0) continue;
    EXPECT_TRUE(f.length_matches);
    // Its units with four-byte start codes, as in the file with four-byte lengths.
    EXPECT_GE(f.payload.size(), static_cast<std::size_t>(first_packet));
    std::size_t picture = 0;
    // Adds up only the IDR units' bytes, without their start codes.
    for (const auto& u : split_annexb(f.payload))
      if (h264_nal_type(f.payload[u.payload]) == 5) picture += u.end - u.payload;
    EXPECT_GT(picture, static_cast<std::size_t>(SEMP4_FRAME_BUFFER_SIZE));
    // Only the first key frame received is checked.
    break;
  }
}

TEST_F(RtspClient, AServerThatNeverAnswersFailsTheOpenAfterAboutFiveSeconds) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // addr's port is zero, so bind picks a free port; getsockname reads back the chosen one.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  int accepted = -1;
  // accept runs on its own thread so the open can proceed. Nothing is ever sent on the accepted
  // socket, and accepted is read only after join.
  std::thread listener([&] { accepted = ::accept(fd, nullptr, nullptr); });

  const std::string url = "rtsp://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/live";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RTSP_OpenUrl(client.get(), url.c_str(), nullptr), RTSP_ERR_OPEN);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The open must give up after about five seconds: no earlier than 4.5 s and no later than 9 s.
  EXPECT_GE(waited, 4500ms);
  EXPECT_LE(waited, 9s);
  EXPECT_EQ(collector.all().size(), 0u);

  listener.join();
  EXPECT_GE(accepted, 0) << "the client did connect";
  if (accepted >= 0) ::close(accepted);
  ::close(fd);
}

TEST_F(RtspClient, RefusesWhatItCannotOpen) {
  EXPECT_EQ(RTSP_OpenUrl(client.get(), nullptr, nullptr), RTSP_ERR_NO_URL);
  EXPECT_EQ(RTSP_ResetUrl(client.get(), nullptr), RTSP_ERR_NO_URL);
  // ResetUrl accepts an address where nothing listens; only OpenUrl fails on it.
  EXPECT_EQ(RTSP_ResetUrl(client.get(), "rtsp://127.0.0.1:1/live"), 0);
  EXPECT_EQ(RTSP_OpenUrl(client.get(), "rtsp://127.0.0.1:1/live", nullptr), RTSP_ERR_OPEN)
      << "nothing listens";
  // Closing after a failed open still returns 0.
  EXPECT_EQ(RTSP_CloseUrl(client.get()), 0);
  // A null handle gives SEMP4_ERR_NO_HANDLE before the url is looked at.
  EXPECT_EQ(RTSP_OpenUrl(nullptr, "rtsp://127.0.0.1:1/live", nullptr), SEMP4_ERR_NO_HANDLE);
}

}  // namespace
}  // namespace norvale::media
