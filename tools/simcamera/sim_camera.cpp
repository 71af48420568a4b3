/*
 * Plays the device end of a camera session for tests over any CameraTransport. start() launches
 * one thread whose run() listens in short slices and hands each accepted handle to serve(), which
 * builds a fresh Serving and drives its loop until the session dies or the camera stops.
 * Serving::run alternates a short read, whose bytes parse() cuts into messages and AV frames, with
 * paced sending of video and audio frames once the client has started them. What the tests observe
 * lives in SimCamera's vectors and TalkReport under m_, copied out by the observation calls;
 * running_ is what ends both loops.
 */
#include "simcamera/sim_camera.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "media/audio/g711.h"
#include "session/wire/device_wire.h"

namespace norvale::simcamera {

using namespace session::wire;
using Clock = std::chrono::steady_clock;

namespace {
// kListenSlice_ms is the time-out handed to each listen, kReadSlice_ms the wait passed to each
// read of the serving loop, and kSplitPause_ms the pause after each piece of a split packet, so a
// split packet takes at least 45 ms to write.
constexpr int kListenSlice_ms = 100;
constexpr int kReadSlice_ms = 2;
constexpr int kSplitPause_ms = 15;
// A talk frame larger than this is damage; the camera drops what it holds.
constexpr int32_t kMaxTalkFrame = 1 << 20;
// Written ahead of every packet when bytesBeforeHead is set; the reader must skip these ten bytes
// to find the head, as parse() does for bytes from the client.
constexpr uint8_t kRubbish[10] = {'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'};

// Milliseconds since the epoch from the system clock; only the frame time stamps use it, while
// pacing uses the steady Clock.
uint64_t wallClock_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}
}  // namespace

// The state of one session being served.
struct SimCamera::Serving {
  SimCamera& cam;
  const int handle;
  // Bytes received but not yet cut into packets; parse() erases what it consumes and leaves an
  // incomplete tail for the next read.
  std::vector<uint8_t> in;
  // Cleared by a failed write or by dropAfterFrames; once false, writes are skipped and run()
  // ends.
  bool alive = true;
  bool video = false, audio = false, talking = false;
  // sizeIndex selects the entry of the media options' sizes; videoPos and audioPos are the next
  // frame of the looping video and audio lists.
  size_t sizeIndex = 0, videoPos = 0, audioPos = 0;
  // Frame counts that drive the time stamps; unlike videoPos they never wrap, so time stamps keep
  // rising when the media loops.
  uint64_t videoCount = 0, audioCount = 0;
  int videoSent = 0;
  uint64_t base_ms = wallClock_ms();
  // Steady-clock deadlines of the next video and audio frame, set when a stream starts and
  // advanced by a fixed step per frame.
  Clock::time_point nextVideo{}, nextAudio{};
  // Index into talkReference across all talk frames of this session; a talk stop and restart do
  // not reset it.
  size_t talkPos = 0;

  const SimCameraConfig& config() const { return cam.config_; }
  std::span<const uint8_t> key() const {
    return {reinterpret_cast<const uint8_t*>(config().accessKey.data()), config().accessKey.size()};
  }
  // Payloads are ciphered only with encrypt set and a non-empty access key; the head flags in
  // sendMessage follow encrypt alone.
  bool encrypting() const { return config().encrypt && !config().accessKey.empty(); }

  // A negative result from the transport marks the session dead, and every later write is then
  // skipped, so one failed piece ends both the packet and the session.
  void write(const uint8_t* p, size_t n) {
    if (alive && cam.transport_.write(handle, 0, p, static_cast<int>(n)) < 0) alive = false;
  }
  // With splitPackets a packet goes out in three pieces: for 100 bytes, third is 33, the cuts are
  // 0, 33, 66 and 100, and the pieces are 33, 33 and 34 bytes. With both misbehaviours set, the
  // rubbish goes only before the first piece.
  void writePacket(const std::vector<uint8_t>& packet) {
    if (config().misbehave.bytesBeforeHead) write(kRubbish, sizeof kRubbish);
    if (!config().misbehave.splitPackets) return write(packet.data(), packet.size());
    const size_t third = packet.size() / 3;
    const size_t cuts[4] = {0, third, 2 * third, packet.size()};
    for (int i = 0; i < 3; ++i) {
      write(packet.data() + cuts[i], cuts[i + 1] - cuts[i]);
      std::this_thread::sleep_for(std::chrono::milliseconds(kSplitPause_ms));
    }
  }

  // Builds head and payload in one buffer, then ciphers the payload in place; connection-status
  // payloads stay clear, just as parse() leaves them clear on the way in.
  void sendMessage(uint16_t type, std::span<const uint8_t> payload) {
    std::vector<uint8_t> packet(kHeadSize + payload.size());
    MsgHead head;
    head.msgEncryption = config().encrypt ? 1 : 0;
    head.avEncryption = config().encrypt ? 1 : 0;
    head.nMsgType = type;
    head.nMsgSize = static_cast<uint32_t>(payload.size());
    head.subDevIndex = 0;
    writeMsgHead(std::span<uint8_t, kHeadSize>(packet.data(), kHeadSize), head);
    std::copy(payload.begin(), payload.end(), packet.begin() + kHeadSize);
    if (encrypting() && type != E_MSG_CONN_STATUS)
      cipherPayload({packet.data() + kHeadSize, payload.size()}, key(), SIZE_MAX);
    writePacket(packet);
  }

  // For video, width and height overwrite bytes 8 to 11 of the written head; audio passes width 0
  // and keeps the head as writeAVHead made it. The packet goes into sent_ before ciphering, so
  // sentFrames() returns clear frames even when encrypting.
  void sendFrame(const AVHead& head, std::span<const uint8_t> payload, uint16_t width, uint16_t height) {
    std::vector<uint8_t> packet(kHeadSize + payload.size());
    writeAVHead(std::span<uint8_t, kHeadSize>(packet.data(), kHeadSize), head);
    if (width) {  // video form of the parameter union
      writeU16(packet.data() + 8, width);
      writeU16(packet.data() + 10, height);
    }
    std::copy(payload.begin(), payload.end(), packet.begin() + kHeadSize);
    {
      std::lock_guard l(cam.m_);
      cam.sent_.push_back(packet);
    }
    if (encrypting())
      cipherPayload({packet.data() + kHeadSize, payload.size()}, key(), kEncryptedPrefixBytes);
    writePacket(packet);
  }

  // Takes the next frame of the current size and wraps at the list's end. The time stamp counts
  // frames from base_ms: at 25 fps the fourth frame (videoCount 3) gets base_ms + 120. Key frames
  // carry frame type 0, the others 1.
  void sendNextVideo() {
    const auto& opts = cam.media_->options();
    const auto& frames = cam.media_->video(sizeIndex);
    const VideoFrame& f = frames[videoPos];
    videoPos = (videoPos + 1) % frames.size();
    AVHead head;
    head.mark = 0;
    head.codec = opts.codec;
    head.payloadSize = static_cast<int32_t>(f.bytes.size());
    head.timestamp_ms = base_ms + videoCount * 1000 / static_cast<uint64_t>(opts.fps);
    head.frameType = f.key ? 0 : 1;
    head.frameRate = static_cast<uint8_t>(opts.fps);
    ++videoCount;
    const auto& [w, h] = opts.sizes[sizeIndex];
    sendFrame(head, f.bytes, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    ++videoSent;
    // The check runs after sending: with 2 the second frame goes out and then the handle is
    // closed; with 0 the session ends after the first frame, since videoSent is already 1.
    if (config().misbehave.dropAfterFrames >= 0 && videoSent >= config().misbehave.dropAfterFrames) {
      cam.transport_.close(handle);
      alive = false;
    }
  }

  // Audio time stamps step by kAudioFrame_ms per frame from the same base_ms as video, so both
  // streams share one time line.
  void sendNextAudio() {
    const auto& frames = cam.media_->audio();
    const auto& f = frames[audioPos];
    audioPos = (audioPos + 1) % frames.size();
    AVHead head;
    head.mark = 0;
    head.codec = kAVCodecAAC;
    head.sampleRate = CameraMedia::kAudioSampleRate;
    head.dataBits = 16;
    head.channels = 1;
    head.payloadSize = static_cast<int32_t>(f.size());
    head.timestamp_ms = base_ms + audioCount * CameraMedia::kAudioFrame_ms;
    head.frameType = 0;
    ++audioCount;
    sendFrame(head, f, 0, 0);
  }

  // Runs only after a good sign block. At most the first three sizes fill the parameter set;
  // further sizes are not reported but can still be chosen by a quality message.
  void accept() {
    tagMSG_DEV_PARAM_SET param;
    const auto& sizes = cam.media_->options().sizes;
    for (size_t i = 0; i < std::min<size_t>(3, sizes.size()); ++i) {
      param.v_nWidth[i] = static_cast<uint16_t>(sizes[i].first);
      param.v_nHeight[i] = static_cast<uint16_t>(sizes[i].second);
    }
    param.a_nSampleRate = CameraMedia::kAudioSampleRate;
    param.a_nDataBit = 16;
    param.a_nChn = 1;
    sendMessage(E_MSG_DEV_PARAM, writeDevParam(param));
    if (config().misbehave.exceedMaxUser)
      sendMessage(E_MSG_CONN_STATUS, makeConnStatus(E_CONN_STATUS_EXCEED_MAX_USER, 1));
    // A head alone, with payload size -1000 and no payload bytes behind it.
    if (config().misbehave.badSize) {
      std::vector<uint8_t> head(kHeadSize);
      AVHead h;
      h.codec = cam.media_->options().codec;
      h.payloadSize = -1000;
      writeAVHead(std::span<uint8_t, kHeadSize>(head.data(), kHeadSize), h);
      writePacket(head);
    }
  }

  // kSilent sends nothing, so the client gets no answer. Otherwise the sign block is rebuilt from
  // the two 32-bit words at offsets 16 and 20 of the received one plus the access key, and its
  // first 16 bytes must match; a payload shorter than kSignBlockSize is rejected. Result byte 0
  // accepts, 1 rejects.
  void onAuth(std::span<const uint8_t> payload) {
    if (config().auth == AuthAnswer::kSilent) return;
    bool ok = false;
    if (payload.size() >= kSignBlockSize) {
      const auto expected =
          makeSignBlock(readU32(payload.data() + 16), readU32(payload.data() + 20), config().accessKey, true);
      ok = std::equal(expected.begin(), expected.begin() + 16, payload.begin());
    }
    const uint8_t result[4] = {static_cast<uint8_t>(ok ? 0 : 1), 0, 0, 0};
    sendMessage(MSG_AUTH_RESP, result);
    if (ok) accept();
  }

  // Every type is recorded before dispatch, unknown ones included, so messagesReceived() shows the
  // full sequence.
  void onMessage(uint16_t type, std::span<uint8_t> payload) {
    {
      std::lock_guard l(cam.m_);
      cam.received_.push_back(type);
    }
    switch (type) {
      case E_MSG_AUTH:
        return onAuth(payload);
      case E_MSG_VIDEO_START: {
        const auto& [w, h] = cam.media_->options().sizes[sizeIndex];
        uint8_t reply[12] = {};
        writeU16(reply + 4, static_cast<uint16_t>(w));
        writeU16(reply + 6, static_cast<uint16_t>(h));
        sendMessage(E_MSG_VIDEO_START_RESP, reply);
        // Each start is answered, but only the first resets position and deadline, so a repeated
        // start neither restarts from the key frame nor sends a burst.
        if (!video) {
          video = true;
          videoPos = 0;  // a viewer starts at a key frame
          nextVideo = Clock::now();
        }
        return;
      }
      case E_MSG_VIDEO_STOP:
        video = false;
        return;
      case E_MSG_AUDIO_START: {
        uint8_t reply[8] = {};
        writeU16(reply + 4, CameraMedia::kAudioSampleRate);
        reply[6] = 16;
        reply[7] = 1;
        sendMessage(E_MSG_AUDIO_START_RESP, reply);
        if (!audio) {
          audio = true;
          nextAudio = Clock::now();
        }
        return;
      }
      case E_MSG_AUDIO_STOP:
        audio = false;
        return;
      case E_MSG_VIDEO_QUALITY: {
        // Codes are recorded even when out of range; only a code naming an existing size switches
        // the stream, so 5 with three sizes leaves the size as it was.
        if (payload.empty()) return;
        const int code = payload[0];
        {
          std::lock_guard l(cam.m_);
          cam.quality_.push_back(code);
        }
        if (static_cast<size_t>(code) < cam.media_->options().sizes.size()) {
          sizeIndex = static_cast<size_t>(code);
          videoPos = 0;  // the new size starts with its key frame
        }
        return;
      }
      case E_MSG_PTZ: {
        // Keeps the first 16 payload bytes; a shorter payload is padded with zeros.
        std::array<uint8_t, 16> command{};
        std::copy_n(payload.begin(), std::min(payload.size(), command.size()), command.begin());
        std::lock_guard l(cam.m_);
        cam.ptz_.push_back(command);
        return;
      }
      case E_MSG_TALK_START: {
        const uint8_t reply[4] = {};
        sendMessage(E_MSG_TALK_START_RESP, reply);
        // talkPos is not reset here, so a second talk in the same session is compared with the
        // reference from where the first one stopped.
        talking = true;
        std::lock_guard l(cam.m_);
        cam.talk_.started = true;
        return;
      }
      case E_MSG_TALK_STOP: {
        talking = false;
        std::lock_guard l(cam.m_);
        cam.talk_.stopped = true;
        return;
      }
      default:
        return;
    }
  }

  // A talk frame: its A-law samples must be the reference's, coded.
  void onTalkFrame(const AVHead& head, std::span<const uint8_t> payload) {
    // Each decoded sample is compared with the reference sample after an A-law round trip, so only
    // coding loss is allowed. Samples past the reference's end count as mismatches: with 160
    // reference samples and 80-byte frames, the whole third frame mismatches. A head other than
    // A-law, 8000 Hz, mono adds one to badHeads per frame.
    std::lock_guard l(cam.m_);
    TalkReport& t = cam.talk_;
    ++t.frames;
    if (head.codec != kAVCodecG711A || head.sampleRate != 8000 || head.channels != 1) ++t.badHeads;
    const auto& ref = config().talkReference;
    for (uint8_t code : payload) {
      const int16_t got = media::g711a_alaw2linear(code);
      const bool match =
          talkPos < ref.size() && got == media::g711a_alaw2linear(media::g711a_linear2alaw(ref[talkPos]));
      if (!match) ++t.mismatches;
      ++talkPos;
      ++t.samples;
    }
  }

  // Cuts what arrived into packets; rubbish is skipped up to the next head.
  void parse() {
    // cursor marks the first unread byte; a whole head must be there before its magic can be read.
    size_t cursor = 0;
    while (in.size() - cursor >= kHeadSize) {
      uint8_t* p = in.data() + cursor;
      const uint32_t magic = readU32(p);
      if (magic == kMagicMsg) {
        const auto head = *readMsgHead({p, kHeadSize});
        // An incomplete message waits for more bytes; nothing from the cursor on is consumed.
        if (in.size() - cursor < kHeadSize + head.nMsgSize) break;
        std::span<uint8_t> payload(p + kHeadSize, head.nMsgSize);
        if (encrypting() && head.nMsgType != E_MSG_CONN_STATUS) cipherPayload(payload, key(), SIZE_MAX);
        onMessage(head.nMsgType, payload);
        cursor += kHeadSize + head.nMsgSize;
      } else if (magic == kMagicAV) {
        const auto head = *readAVHead({p, kHeadSize});
        // A size below zero or over the limit means damage: everything held is discarded rather
        // than searched for the next head.
        if (head.payloadSize < 0 || head.payloadSize > kMaxTalkFrame) {
          cursor = in.size();
          break;
        }
        const size_t size = static_cast<size_t>(head.payloadSize);
        if (in.size() - cursor < kHeadSize + size) break;
        std::span<uint8_t> payload(p + kHeadSize, size);
        if (encrypting()) cipherPayload(payload, key(), kEncryptedPrefixBytes);
        // Frames arriving outside a talk are consumed and ignored.
        if (talking) onTalkFrame(head, payload);
        cursor += kHeadSize + size;
      } else {
        // Neither magic: scan from the next byte for the three bytes 'H', 'H', '0' and resume
        // there; when none is found the whole buffer is discarded, a tail shorter than three bytes
        // included.
        size_t next = cursor + 1;
        while (next + 3 <= in.size() && !(in[next] == 'H' && in[next + 1] == 'H' && in[next + 2] == '0'))
          ++next;
        cursor = next + 3 <= in.size() ? next : in.size();
      }
      // A write failure while replying stops parsing; the bytes up to the cursor are still erased
      // and the session loop then ends.
      if (!alive) break;
    }
    // The min keeps the erase inside the buffer.
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(std::min(cursor, in.size())));
  }

  void run() {
    const auto& opts = cam.media_->options();
    // frameInterval_ms overrides both intervals; otherwise video runs every 1000 / fps ms (40 ms
    // at 25 fps) and audio every kAudioFrame_ms.
    const auto videoEvery = std::chrono::milliseconds(
        config().frameInterval_ms > 0 ? config().frameInterval_ms : 1000 / opts.fps);
    const auto audioEvery = std::chrono::milliseconds(
        config().frameInterval_ms > 0 ? config().frameInterval_ms : CameraMedia::kAudioFrame_ms);
    std::vector<uint8_t> chunk(64 * 1024);
    // Each pass reads what is there, handles it, then sends at most one video and one audio frame
    // whose deadline has passed.
    while (alive && cam.running_) {
      int size = static_cast<int>(chunk.size());
      // A negative read ends the session; size 0 means nothing arrived in this slice.
      if (cam.transport_.read(handle, 0, chunk.data(), &size, kReadSlice_ms) < 0) break;
      if (size > 0) {
        in.insert(in.end(), chunk.begin(), chunk.begin() + size);
        parse();
      }
      const auto now = Clock::now();
      if (alive && video && now >= nextVideo) {
        sendNextVideo();
        // Deadlines advance from the previous deadline, not from now, so after a slow pass the
        // stream catches up one frame per pass until the schedule is met.
        nextVideo += videoEvery;
      }
      if (alive && audio && now >= nextAudio) {
        sendNextAudio();
        nextAudio += audioEvery;
      }
    }
  }
};

SimCamera::SimCamera(CameraTransport& transport, SimCameraConfig config,
                     std::shared_ptr<const CameraMedia> media)
    : transport_(transport), config_(std::move(config)), media_(std::move(media)) {}

// Stopping here joins the thread before the members it uses are destroyed.
SimCamera::~SimCamera() { stop(); }

void SimCamera::start() {
  // exchange makes a second start a no-op while running.
  if (running_.exchange(true)) return;
  thread_ = std::thread([this] { run(); });
}

void SimCamera::stop() {
  // Only the call that clears running_ breaks the listen and joins; a session in progress ends at
  // its next loop check, after at most one read slice and any sending.
  if (!running_.exchange(false)) return;
  transport_.listenBreak();
  if (thread_.joinable()) thread_.join();
}

void SimCamera::run() {
  while (running_) {
    const int handle = transport_.listen(config_.deviceId.c_str(), kListenSlice_ms);
    // A negative handle, from a time-out or a failure, just leads to the next listen while
    // running.
    if (handle < 0) continue;
    ++sessions_;
    serve(handle);
  }
}

void SimCamera::serve(int handle) {
  // A fresh Serving per session, so no stream, position or talk index carries over; the handle is
  // closed here even when dropAfterFrames already closed it.
  Serving s{*this, handle};
  s.run();
  transport_.close(handle);
}

// Each observation call returns a copy taken under m_, so callers on other threads get a
// consistent snapshot.
std::vector<std::vector<uint8_t>> SimCamera::sentFrames() {
  std::lock_guard l(m_);
  return sent_;
}
std::vector<std::array<uint8_t, 16>> SimCamera::ptzCommands() {
  std::lock_guard l(m_);
  return ptz_;
}
std::vector<int> SimCamera::qualityCodes() {
  std::lock_guard l(m_);
  return quality_;
}
std::vector<uint16_t> SimCamera::messagesReceived() {
  std::lock_guard l(m_);
  return received_;
}
TalkReport SimCamera::talk() {
  std::lock_guard l(m_);
  return talk_;
}

}  // namespace norvale::simcamera
