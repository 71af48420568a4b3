/*
 * Adapts the device-session library to PlayerBridge. The constructor registers static message and
 * AV callbacks that forward to the delegate. Each command builds a small payload and sends it to
 * the camera, or, under the target rules, to its battery parent with the camera as the sub-device.
 * A dial sets the server list, then dials with the key when the camera supports the private
 * stream, and otherwise gets play data from the gateway through CameraFacts and dials without a
 * key. Talk audio starts only after the camera accepts: captured PCM is cut into frames, encoded
 * as G.711A behind an AV header and sent.
 */
#include "session/connection/yf_management.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "foundation/dlog.h"
#include "foundation/yf_common_tool.h"
#include "media/audio/se_audio.h"
#include "session/wire/device_wire.h"

namespace norvale::session {
namespace {

using namespace wire;

// 640 samples of 16 bits, which is 80 ms at the 8000 Hz capture rate; the PCM buffer holds two
// frames.
constexpr std::uint32_t kFrameBytes = 1280;  // one encoded block: 640 samples
constexpr std::uint32_t kPcmBufferBytes = 2560;

std::uint32_t systemSeconds() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

std::uint64_t app_getTickCount() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

YFManagement::YFManagement(std::shared_ptr<CameraFacts> facts, media::CaptureDeviceFactory microphone,
                           TimeSource now_s)
    : facts_(std::move(facts)), microphone_(std::move(microphone)), now_s_(std::move(now_s)) {
  // A time source may be injected; without one, wall-clock seconds truncated to 32 bits are used.
  if (!now_s_) now_s_ = systemSeconds;
  SEAudio_Create(SEAUDIO_G711A, m_pAudioHandleG711.put());
  m_pAudioG711aDataBuffer.assign(kFrameBytes, 0);
  m_pAudioPCMDataBuffer.assign(kPcmBufferBytes, 0);
  sCallback.bAutoReconnect = 1;
  sCallback.nEncryMethodOfMsg = 0;
  sCallback.nEncryMethodOfAV = 0;
  sCallback.pCbMsg = &YFManagement::cb_recv_msg;
  sCallback.pMsgUserData = this;
  sCallback.pCbAv = &YFManagement::cb_recv_av;
  sCallback.pAvUserData = this;
  // The destructor uninitialises the library only when this init returned 0.
  ownsLibrary_ = APP_init(&sCallback) == 0;
  DLOG_INFO("API Version:\xE3\x80\x90", static_cast<unsigned>(APP_getAPIVersion()), "\xE3\x80\x91");
  char version[1024] = {};
  SEAudio_GetSdkVer(version, sizeof version);
  DLOG_INFO("Audio API Version:\xE3\x80\x90", version, "\xE3\x80\x91");
}

// A pass enters only while the gate is open, and each entered pass counts in inside until it is
// destroyed.
YFManagement::Pass::Pass(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {
  std::lock_guard l(gate_->m);
  if (!gate_->open) return;
  ++gate_->inside;
  entered_ = true;
}

YFManagement::Pass::~Pass() {
  if (!entered_) return;
  std::lock_guard l(gate_->m);
  if (--gate_->inside == 0) gate_->drained.notify_all();
}

YFManagement::~YFManagement() {
  {
    // Once the gate is closed, new callbacks take no pass and return, and the wait covers the ones
    // already inside.
    std::unique_lock l(gate_->m);
    gate_->open = false;
    gate_->drained.wait(l, [this] { return gate_->inside == 0; });
  }
  {
    // The recorder is destroyed before the library is uninitialised; destroying it stops capture.
    std::lock_guard l(recorderMutex_);
    recorder_.reset();
  }
  if (ownsLibrary_) APP_uninit();
}

void YFManagement::setDelegate(YFManagementProtocol* delegate) { delegate_.store(delegate); }

YFManagementProtocol* YFManagement::delegate() const { return delegate_.load(); }

std::string YFManagement::currentTalkDid() const {
  std::lock_guard l(mutex_);
  return currentTalkDid_;
}

bool YFManagement::isCapturing() const {
  std::lock_guard l(recorderMutex_);
  return recorder_ != nullptr;
}

// ---- callbacks ----

int YFManagement::cb_recv_msg(const char* deviceId, std::uint32_t type, const std::uint8_t* payload,
                              std::uint32_t size, const char* subDevId, int index, void* userData) {
  DLOG_DEBUG("nMsgType=0x", std::hex, type, std::dec, ", nMsgSize=", size, ",pSN=", deviceId ? deviceId : "",
             "  pSubDeviceID=", subDevId ? subDevId : "");
  auto* self = static_cast<YFManagement*>(userData);
  if (auto* d = self->delegate())
    d->YFReceiveMsgDataWithSN(deviceId, type, payload, size, subDevId, static_cast<std::uint32_t>(index));
  // A talk-start reply whose first byte is 0 starts capture. An empty reply, or any other first
  // byte, leaves the microphone off.
  if (type == E_MSG_TALK_START_RESP && payload && size > 0) {
    DLOG_DEBUG("RR resp result:", static_cast<int>(payload[0]));
    if (payload[0] == 0) self->startSendTalkData();
  }
  return 0;
}

int YFManagement::cb_recv_av(const char* deviceId, const std::uint8_t* packet, std::uint32_t size,
                             void* userData, std::uint8_t) {
  auto* self = static_cast<YFManagement*>(userData);
  if (auto* d = self->delegate()) d->YFReceiveAVDataWithSN(deviceId, packet, size);
  return 0;
}

// ---- dialling ----

std::vector<std::uint8_t> YFManagement::signBlock(const std::string& id, bool authenticate) {
  // Two clock reads fill the block's two time fields; a camera with no access key signs with an
  // empty key.
  const std::uint32_t time1 = now_s_();
  const std::uint32_t time2 = now_s_();
  const auto block = makeSignBlock(time1, time2, facts_->accessKey(id).value_or(""), authenticate);
  return {block.begin(), block.end()};
}

void YFManagement::reportRefused(const std::string& id, int result) {
  DLOG_WARNING("APP_connect(", id, ") refused: ", result);
  auto* d = delegate();
  if (!d) return;
  // A refused dial is reported as a timeout connection status, so the delegate treats it like any
  // other failed connection.
  auto status = makeConnStatus(E_CONN_STATUS_TIMEOUT, 0);
  d->YFReceiveMsgDataWithSN(id.c_str(), E_MSG_CONN_STATUS, status.data(),
                            static_cast<std::uint32_t>(status.size()), nullptr, 0);
}

void YFManagement::dial(const std::string& id, const std::string& key, std::uint32_t flags,
                        const std::string& lan, bool authenticate) {
  // An unauthenticated dial sends a zeroed sign block and no key; an empty LAN address is passed
  // as null.
  std::vector<std::uint8_t> sign(kSignBlockSize, 0);
  if (authenticate) sign = signBlock(id, true);
  // Neither the sign text nor its digest is logged: both come from the access key.
  if (authenticate && !lan.empty()) DLOG_DEBUG("'", id, "' app_sign");
  const auto* keyBytes = reinterpret_cast<const std::uint8_t*>(key.data());
  const int r = APP_connect(id.c_str(), authenticate ? keyBytes : nullptr,
                            authenticate ? static_cast<int>(key.size()) : 0, sign.data(), flags,
                            lan.empty() ? nullptr : lan.c_str());
  if (r < 0) reportRefused(id, r);
}

void YFManagement::setSvervInfo(const std::string& id, const std::string& serverList) {
  APP_setServInfo(id.c_str(), serverList.c_str());
}

void YFManagement::connectWithDeviceId(const std::string& id, const std::string& serverList) {
  const bool priv = facts_->isSupportPrivateStream(id);
  const std::string key = facts_->accessKey(id).value_or("");
  // Type 4 cameras skip the LAN lookup: the server list is set, and only a camera with the private
  // stream gets a fast-relay, keyed dial.
  if (facts_->cameraType(id) == 4) {
    const int r = APP_setServInfo(id.c_str(), serverList.c_str());
    if (!priv) return;
    DLOG_DEBUG("APP_setServInfo(.)=", r);
    dial(id, key, kFlagsFastRelay, "", true);
    return;
  }
  // The lookup finishes later. The copied gate keeps Gate alive, and the pass holds the destructor
  // back while the callback runs.
  facts_->cameraIsInLan(id, [this, gate = gate_, id, serverList, key, priv](CameraFacts::Text lan) {
    const Pass pass(gate);
    if (!pass) return;
    const int r = APP_setServInfo(id.c_str(), serverList.c_str());
    const std::string lanAddress = lan.value_or("");
    if (priv) {
      DLOG_DEBUG("APP_setServInfo(.)=", r);
      // With no LAN address, the camera type picks the flags: fast relay for type 4, all for the
      // rest.
      if (lanAddress.empty())
        dial(id, key, facts_->cameraType(id) == 4 ? kFlagsFastRelay : kFlagsAll, "", true);
      else
        dial(id, key, kFlagsAll, lanAddress, true);
      return;
    }
    // Without the private stream, the gateway must offer a server first; the LAN address found
    // above is carried into that callback.
    facts_->sendP2PCommandToIPC(
        id, [this, gate, id, lanAddress](CameraFacts::Text server, CameraFacts::Text url) {
          const Pass inner(gate);
          if (!inner) return;
          if (!server || server->empty()) {
            // A missing or empty server is reported to the delegate like a refused dial.
            reportRefused(id, APP_ERR_NOT_OFFERED);
            return;
          }
          // The delegate gets the gateway's play address before the keyless dial, with isInLAN
          // true when the lookup found a LAN address.
          if (auto* d = delegate()) d->updateLocalPlayUrl(id, !lanAddress.empty(), url.value_or(""));
          dial(id, "", kFlagsAll, lanAddress, false);
        });
  });
}

int YFManagement::disConnectWithDeviceID(const std::string& id) { return APP_disconnect(id.c_str()); }

// ---- commands ----

YFManagement::Target YFManagement::parentRule(const std::string& id) {
  // Sent to the battery parent, with this camera named as the sub-device.
  return {facts_->batteryParentId(id), id, true};
}
YFManagement::Target YFManagement::batteryRule(const std::string& id) {
  return facts_->isBatteryCam(id) ? parentRule(id) : Target{id, "", false};
}
YFManagement::Target YFManagement::typeThreeRule(const std::string& id) {
  return facts_->cameraType(id) == 3 ? parentRule(id) : Target{id, "", false};
}

int YFManagement::send(const Target& target, std::uint32_t type, std::vector<std::uint8_t> payload) {
  // An empty payload is passed as a null pointer with size 0.
  return APP_send(target.id.c_str(), target.hasSubDev ? target.subDev.c_str() : nullptr, type,
                  payload.empty() ? nullptr : payload.data(), static_cast<int>(payload.size()), kClientMark);
}

int YFManagement::playVideoDeviceId(const std::string& id, int resolution) {
  // A resolution of 0 or less asks for 5, and the value is cut to one byte, so 300 becomes 44.
  return send(batteryRule(id), E_MSG_VIDEO_START,
              {static_cast<std::uint8_t>(resolution > 0 ? resolution : 5), 0, 0, 0});
}

int YFManagement::stopPlayVideoDeviceId(const std::string& id) {
  const Target t = batteryRule(id);
  const int r = send(t, E_MSG_VIDEO_STOP, std::vector<std::uint8_t>(4, 0));
  DLOG_INFO("APP_send(StopPlay)=", r, " \xE3\x80\x90", t.id, "\xE3\x80\x91");
  if (r >= 0) isPlaying_ = false;  // the library answers a sent count
  return r;
}

int YFManagement::startPlayAudioWithDeviceId(const std::string& id) {
  const Target t = batteryRule(id);
  const int r = send(t, E_MSG_AUDIO_START, {});
  DLOG_INFO("APP_send(startAudio)=", r, " \xE3\x80\x90", t.id, "\xE3\x80\x91");
  return r;
}

int YFManagement::stopPlayAudioWithDeviceId(const std::string& id) {
  const Target t = batteryRule(id);
  const int r = send(t, E_MSG_AUDIO_STOP, {});
  DLOG_INFO("APP_send(stopAudio)=", r, " \xE3\x80\x90", t.id, "\xE3\x80\x91");
  return r;
}

int YFManagement::startTalkWithDeviceId(const std::string& id) {
  {
    std::lock_guard l(mutex_);
    // Kept for the encoder, which sends each talk frame to this camera; capture starts only when
    // the camera accepts, in cb_recv_msg.
    currentTalkDid_ = id;
  }
  YFCommonTool::initAudioSessionForRecord();
  return send(batteryRule(id), E_MSG_TALK_START, {});
}

int YFManagement::stopTalkWithDeviceId(const std::string& id) {
  const int r = send(batteryRule(id), E_MSG_TALK_STOP, {});
  DLOG_INFO("APP_send(stopTalk)=", r);
  std::unique_ptr<media::YFPcmRecorder> old;
  {
    std::lock_guard l(recorderMutex_);
    // Moved out under the lock and destroyed outside it, so other threads that take recorderMutex_
    // are not held while the destructor waits for a capture callback.
    old = std::move(recorder_);
  }
  if (old) {
    DLOG_DEBUG("delete recorder");
    old.reset();  // stops capture and waits for a callback in progress
  }
  YFCommonTool::initAudioSessionForPlayer();
  return r;
}

int YFManagement::changeVideoWithCameraID(const std::string& id, int quality) {
  // Sent straight to the camera, without the battery rule.
  const int r = send({id, "", false}, E_MSG_VIDEO_QUALITY, {static_cast<std::uint8_t>(quality), 0, 0, 0});
  DLOG_INFO("APP_send(videoQuality)=", r, " \xE3\x80\x90", id, "\xE3\x80\x91[", quality, "]");
  return r;
}

int YFManagement::turnPTZCommon(int command, int param, const std::string& id) {
  // Byte 0 holds the command, byte 1 the parameter (1 for continuous moves), and the rest are
  // zero.
  std::vector<std::uint8_t> payload(16, 0);
  payload[0] = static_cast<std::uint8_t>(command);
  payload[1] = static_cast<std::uint8_t>(param);
  const int r = send({id, "", false}, E_MSG_PTZ, std::move(payload));
  char code[8];
  // Logs the command's low byte in hex, so zoom-in 96 shows as 60.
  std::snprintf(code, sizeof code, "%02x", static_cast<unsigned>(command) & 0xFFu);
  DLOG_INFO("APP_send(PTZ)=", r, " \xE3\x80\x90", id, "\xE3\x80\x91[", code, "]");
  return r;
}

int YFManagement::wakeUpBatteryCam(const std::string& id) {
  DLOG_INFO("wakeUpBatteryCam ", id);
  // The wake-up payload is an unauthenticated sign block.
  return send(parentRule(id), E_MSG_WAKEUP, signBlock(id, false));
}

int YFManagement::camSleep(const std::string& id) {
  return send(parentRule(id), E_MSG_SLEEP, std::vector<std::uint8_t>(8, 0));
}
int YFManagement::batterySingleUpgade(const std::string& id) {
  return send({id, "", false}, E_MSG_BATTERY_UPGRADE, std::vector<std::uint8_t>(4, 0));
}
int YFManagement::batterySingleRefactory(const std::string& id) {
  return send({id, "", false}, E_MSG_BATTERY_REFACTORY, std::vector<std::uint8_t>(4, 0));
}
int YFManagement::batterySingleSnapshot(const std::string& id) {
  return send({id, "", false}, E_MSG_BATTERY_SNAPSHOT, std::vector<std::uint8_t>(4, 0));
}
int YFManagement::remoteTFCardToggleWithCameraID(const std::string& id) {
  return send(typeThreeRule(id), E_MSG_TF_CARD, std::vector<std::uint8_t>(8, 0));
}
int YFManagement::openRemoteTFTcpConnection(const std::string& id) {
  // Only the resolved id is used; the sub-device is dropped for the TCP open and close.
  return APPT_send(typeThreeRule(id).id.c_str(), nullptr, 0, E_MSG_TF_TCP_OPEN);
}
int YFManagement::closeRemoteTFTcpConnection(const std::string& id) {
  return APPT_send(typeThreeRule(id).id.c_str(), nullptr, 0, E_MSG_TF_TCP_CLOSE);
}

// ---- talk ----

int YFManagement::startSendTalkData() {
  std::lock_guard l(recorderMutex_);
  // A recorder left from an earlier talk is destroyed first, and the PCM fill count starts again
  // at zero before 8000 Hz capture begins.
  recorder_.reset();
  bufferDataSize = 0;
  recorder_ = std::make_unique<media::YFPcmRecorder>(&YFManagement::RecordAudioBuffer_Callback, this, 8000,
                                                     microphone_);
  recorder_->StartRecord();
  return 0;
}

void YFManagement::RecordAudioBuffer_Callback(void* userData, media::YFPcmRecorder* queue,
                                              media::YFAudioQueueBuffer* buffer, double, std::uint32_t,
                                              const void*) {
  static_cast<YFManagement*>(userData)->processRecordAudioBuf(queue, buffer);
}

void YFManagement::processRecordAudioBuf(media::YFPcmRecorder* queue, media::YFAudioQueueBuffer* buffer) {
  // Only the free space in the PCM buffer is copied, so with 1000 bytes held and 2000 arriving,
  // 1560 are kept.
  const std::uint32_t size =
      std::min<std::uint32_t>(buffer->mAudioDataByteSize, kPcmBufferBytes - bufferDataSize);
  DLOG_DEBUG("RR ------------size:", buffer->mAudioDataByteSize);
  if (m_pAudioHandleG711) {
    std::memcpy(m_pAudioPCMDataBuffer.data() + bufferDataSize, buffer->mAudioData.data(), size);
    bufferDataSize += size;
    std::int32_t encoded = 0;
    std::uint32_t outSize = 0;
    // At most one frame is encoded per callback. With 1000 bytes held and 1000 new, 2000 are held:
    // one 1280-byte frame is encoded and the other 720 bytes move to the front.
    if (bufferDataSize >= kFrameBytes) {
      // Going in, this is the room left after the header; coming out, the encoded size.
      outSize = kFrameBytes - kHeadSize;
      encoded = SEAudio_Encode(m_pAudioHandleG711.get(), m_pAudioPCMDataBuffer.data(), kFrameBytes,
                               m_pAudioG711aDataBuffer.data() + kHeadSize, &outSize);
      bufferDataSize -= kFrameBytes;
      std::memmove(m_pAudioPCMDataBuffer.data(), m_pAudioPCMDataBuffer.data() + kFrameBytes, bufferDataSize);
    }
    if (encoded > 0 && outSize != 0) {
      AVHead head;
      head.mark = 0;
      head.codec = kAVCodecG711A;
      head.sampleRate = 8000;
      head.channels = 1;
      head.payloadSize = static_cast<std::int32_t>(outSize);
      head.timestamp_ms = app_getTickCount();
      head.frameType = 0;
      writeAVHead(std::span<std::uint8_t, kHeadSize>(m_pAudioG711aDataBuffer.data(), kHeadSize), head);
      // The target is read for each frame, so it follows the latest startTalkWithDeviceId.
      const Target t = batteryRule(currentTalkDid());
      APP_send(t.id.c_str(), t.hasSubDev ? t.subDev.c_str() : nullptr, E_MSG_TALK_DATA,
               m_pAudioG711aDataBuffer.data(), static_cast<int>(outSize + kHeadSize), kClientMark);
    }
  }
  // The buffer always goes back to the recorder, whether or not a frame was sent.
  queue->EnqueueBuffer(buffer);
}

}  // namespace norvale::session
