/*
 * Runs one player's pipeline. Intake pushes raw packets onto a bounded list, and the decode loop
 * splits them by codec: video decoding feeds the picture list and the recording, and audio
 * decoding feeds the PCM list and, for AAC, the recording. Two render loops drain those lists to
 * the view and the OpenAL player. Each loop runs on its own serial queue while its playing flag is
 * set, and sleeps on its list's condition when idle. The is_first_frame_ flag makes decoding
 * restart at a key frame after drops, stream ends and quality changes, and sound is held back
 * until a picture is shown, then paced against video_position_.
 */
#include "media/pipeline/yf_handle_av_data.h"

#include <cstring>

#include "foundation/dlog.h"
#include "foundation/yf_common_tool.h"
#include "media/audio/se_audio.h"
#include "media/video/se_video.h"
#include "platform/serial_queue.h"

namespace norvale::media {
namespace {

constexpr int kAudioRecordRateIndex = 11;  // 8,000 Hz; the writer drops the head anyway
// Bytes reserved at the front of each AAC frame for the ADTS head.
constexpr int kAACRoom = 7;

}  // namespace

YFHandleAVData::YFHandleAVData(std::shared_ptr<PipelineClock> clock)
    : clock_(std::move(clock)), tick_corrector_(clock_) {
  // Only the H.264 decoder is made up front; the H.265 one waits for the first H.265 frame.
  SEVideo_Create(SEVIDEO_TYPE_H264, video_h264_.put());
  yuv_buffer_.resize(kVideoBufferBytes);
  YFCommonTool::initAudioSessionForPlayer();
  // Makes the player now, so sound setup can reach it before playback starts.
  audioPlayer(true);
  // The view is taken from its weak pointer under info_mutex_ but called outside it, so a view
  // that calls back into this object cannot deadlock on that lock.
  record_.setStateHandler([this](bool recording) {
    std::shared_ptr<YFHandleAVDataOutput> view;
    {
      std::lock_guard lock(info_mutex_);
      view = delegate_.lock();
    }
    if (view) view->YFRecordingStateChanged(recording);
  });
  decode_queue_ = std::make_unique<platform::SerialQueue>("decodeAVDataQueue");
  video_render_queue_ = std::make_unique<platform::SerialQueue>("videoRenderQueue");
  audio_render_queue_ = std::make_unique<platform::SerialQueue>("audioRenderQueue");
  snapshot_queue_ = std::make_unique<platform::SerialQueue>("snapshotQueue");
}

YFHandleAVData::~YFHandleAVData() {
  // Clearing both flags before waking makes every loop's while test fail on its next pass.
  is_playing_video_ = false;
  is_playing_audio_ = false;
  wakeLoops();
  if (auto player = audioPlayer()) player->stopPlay();
  decode_queue_.reset();
  video_render_queue_.reset();
  audio_render_queue_.reset();
  snapshot_queue_.reset();
  // The view still hears that a recording open until now has ended.
  record_.stop();
  record_.setStateHandler(nullptr);
  if (auto player = audioPlayer()) player->cleanOpenAL();
  YFCommonTool::exitAudioSession();
}

// Returns a shared copy, so a caller keeps a player alive even if cleanAudioCache drops the member
// meanwhile.
std::shared_ptr<OpenALPlayer> YFHandleAVData::audioPlayer(bool make) {
  std::lock_guard lock(player_mutex_);
  if (make && !audio_player_) audio_player_ = std::make_shared<OpenALPlayer>();
  return audio_player_;
}

bool YFHandleAVData::isSoundAvailable() const {
  std::lock_guard lock(player_mutex_);
  return audio_player_ && audio_player_->isOutputAvailable();
}

std::int64_t YFHandleAVData::getAudioClock() {
  int rate = sample_rate_.load();
  // Clamping also keeps a rate of 0 from dividing by zero.
  if (rate < 8000) rate = 8000;
  const auto frames = static_cast<std::int64_t>(audio_frame_num_left_ + audio_count_.load());
  const std::int64_t pts =
      audio_clock_ - frames * size_of_one_audio_frame_ / (2 * static_cast<std::int64_t>(rate));
  DLOG_DEBUG("AA getAudioClock, nNum=", frames, " pts=", pts);
  return pts;
}

void YFHandleAVData::cleanAudioCache() {
  std::shared_ptr<OpenALPlayer> player;
  {
    std::lock_guard lock(player_mutex_);
    // Moving the player out under the lock and stopping it after means stopPlay and cleanOpenAL
    // never run while player_mutex_ is held.
    player = std::move(audio_player_);
  }
  if (!player) return;
  player->stopPlay();
  player->cleanOpenAL();
}

void YFHandleAVData::releaseMemery() {
  // The exchange makes every later call a no-op, so the buffers are freed once.
  if (released_.exchange(true)) return;
  stopPlayVideo();
  stopPlayAudio();
  // The loops see the cleared flags within one pass; waiting for them here
  // keeps the buffers and decoders theirs until they have let go.
  decode_queue_->sync([] {});
  video_render_queue_->sync([] {});
  audio_render_queue_->sync([] {});
  snapshot_queue_->sync([] {});
  yuv_buffer_ = {};
  video_h264_.reset();
  video_h265_.reset();
  {
    std::lock_guard lock(audio_decoder_mutex_);
    audio_decoder_.reset();
    // Type 0 together with the empty handle makes decodeAudio reject every audio frame from here
    // on.
    audio_decode_type_ = 0;
  }
  record_.stop();
  if (auto player = audioPlayer()) {
    player->stopPlay();
    player->cleanOpenAL();
  }
}

void YFHandleAVData::setDelegate(std::weak_ptr<YFHandleAVDataOutput> delegate) {
  std::lock_guard lock(info_mutex_);
  delegate_ = std::move(delegate);
}

void YFHandleAVData::setupDeviceParamInfo(const tagMSG_DEV_PARAM_SET* info) {
  std::lock_guard lock(info_mutex_);
  // Zeroing first means a null record leaves all fields 0, which startLocalRecord and decodeAudio
  // turn into 8000 Hz and one channel.
  device_param_info_ = tagMSG_DEV_PARAM_SET{};
  if (info) std::memcpy(&device_param_info_, info, sizeof device_param_info_);
}

void YFHandleAVData::setupAudioPlayerWithBitRate(int format, int sample_rate) {
  if (released_) return;
  sample_rate_ = sample_rate;
  audioPlayer(true)->initOpenALWithParams(format, sample_rate);
}

void YFHandleAVData::changeAudioDecodeType(int type) {
  if (released_ || (type != kAVCodecG711A && type != kAVCodecAAC)) return;
  std::lock_guard lock(audio_decoder_mutex_);
  const int result =
      SEAudio_Create(type == kAVCodecG711A ? SEAUDIO_G711A : SEAUDIO_AAC, audio_decoder_.put());
  if (type == kAVCodecAAC) DLOG_DEBUG(result);
  // AAC frames are copied 7 bytes in, leaving room to prepend the ADTS head for the recording.
  audio_offset_ = type == kAVCodecAAC ? kAACRoom : 0;
  // Any create result other than 1 sets the type to 0, so every audio frame is rejected until a
  // later call succeeds.
  audio_decode_type_ = result == 1 ? type : 0;
}

std::string YFHandleAVData::snCode() const {
  std::lock_guard lock(info_mutex_);
  return sn_code_;
}

void YFHandleAVData::handleAVDataWithSNCode(std::string_view sn_code, const std::uint8_t* data,
                                            std::uint32_t size) {
  {
    std::lock_guard lock(info_mutex_);
    // Only a changed id is assigned, which avoids reallocating the string on every packet.
    if (sn_code_ != sn_code) sn_code_ = sn_code;
  }
  if (!data || !readFrameHead({data, size})) return;
  // Dropping everything at 50 waiting packets, rather than only the oldest, leaves no partial
  // group of pictures behind, since decoding restarts at a key frame.
  if (raw_count_.load() >= kRawListLimit) {
    flushRawAVDataList();
    // Frames were lost: decoding and recording wait for the next key frame.
    is_first_frame_ = true;
    record_.rearmKeyFrameGate();
    return;
  }
  // The intake time stamped here is what the render loop's tick correction compares with the
  // frame's own timestamp.
  YFAVPacket packet{size, make_buffer(data, size), clock_->now_ms()};
  {
    std::lock_guard lock(raw_mutex_);
    raw_list_.push_back(std::move(packet));
    ++raw_count_;
  }
  // Notifying after the lock is released lets the woken decode loop take the packet at once.
  raw_ready_.notify_one();
}

void YFHandleAVData::wakeLoops() {
  // Taking each lock orders the cleared flag before a loop's next look at
  // it, so the notification cannot fall between its look and its wait.
  for (auto* m : {&raw_mutex_, &video_mutex_, &audio_mutex_}) std::lock_guard lock(*m);
  raw_ready_.notify_all();
  video_ready_.notify_all();
  audio_ready_.notify_all();
}

void YFHandleAVData::startPlayVideo() {
  if (released_) return;
  is_playing_video_ = true;
  // A loop still running from before the stop must also wait for a key frame.
  is_first_frame_ = true;
  picture_shown_ = false;
  {
    std::lock_guard lock(video_mutex_);
    previous_width_ = 0;
  }
  // On a serial queue, a second posting runs only after the earlier loop has returned.
  decode_queue_->async([this] { decodeAVData(); });
  video_render_queue_->async([this] { renderVideoData(); });
}

void YFHandleAVData::stopPlayVideo() {
  is_playing_video_ = false;
  wakeLoops();
  flushRawAVDataList();
  flushVideoFrameList();
  if (is_playing_audio_) stopPlayAudio();
  // Ending the stream ends the recording, state included.
  if (record_.isRecording()) stopLocalRecord();
}

void YFHandleAVData::streamEnded() {
  // Pictures after this wait for a key frame; the loops keep running.
  is_first_frame_ = true;
  if (record_.isRecording()) stopLocalRecord();
}

void YFHandleAVData::startPlayAudio() {
  if (released_) return;
  is_playing_audio_ = true;
  // A fresh start does not inherit the count from a previous run.
  audio_frame_num_left_ = 0;
  audioPlayer(true);
  audio_render_queue_->async([this] { renderAudioData(); });
}

void YFHandleAVData::stopPlayAudio() {
  is_playing_audio_ = false;
  wakeLoops();
  if (auto player = audioPlayer()) player->stopPlay();
  flushAudioFrameList();
}

void YFHandleAVData::setIsChangeVideoQuality(bool value) {
  is_change_video_quality_ = value;
  // After a quality change the next usable frame is a key frame of the new stream.
  is_first_frame_ = true;
}

void YFHandleAVData::flushRawAVDataList() {
  std::lock_guard lock(raw_mutex_);
  raw_list_.clear();
  raw_count_ = 0;
}

void YFHandleAVData::flushVideoFrameList() {
  std::lock_guard lock(video_mutex_);
  video_list_.clear();
  video_count_ = 0;
}

void YFHandleAVData::flushAudioFrameList() {
  std::lock_guard lock(audio_mutex_);
  audio_list_.clear();
  audio_count_ = 0;
}

void YFHandleAVData::capturePicture(const std::string& folder, SnapshotCallback done) {
  {
    std::lock_guard lock(info_mutex_);
    // The request is stored before the flag is raised, so a render loop that sees the flag reads
    // this folder and callback.
    snap_local_path_ = folder;
    snap_back_ = std::move(done);
  }
  is_capture_picture_ = true;
}

bool YFHandleAVData::captureLastFrame(const std::string& path) {
  YFVideoFrame frame;
  {
    std::lock_guard lock(video_mutex_);
    if (video_list_.empty()) return false;
    // The frame is copied under the lock and written outside it, so encoding the file never blocks
    // the render loop.
    frame = video_list_.front();
  }
  return captureCoverPictureWithFrame(frame, path);
}

int YFHandleAVData::startLocalRecord(const std::string& path) {
  // Checked before released_, so an open recording answers 1 even after release.
  if (record_.isRecording()) return 1;
  if (released_) return -2;
  RecordParams params;
  {
    std::lock_guard lock(info_mutex_);
    // Only the first stream's size is used.
    params.width = device_param_info_.v_nWidth[0];
    params.height = device_param_info_.v_nHeight[0];
    params.sample_rate = device_param_info_.a_nSampleRate ? device_param_info_.a_nSampleRate : 8000;
    params.channels = device_param_info_.a_nChn ? device_param_info_.a_nChn : 1;
  }
  // The type comes from the last decoded video frame; before any frame (0) it defaults to H.264.
  params.video_type = video_encode_type_.load() == kAVCodecH265 ? kAVCodecH265 : kAVCodecH264;
  DLOG_INFO("recordPath=", path);
  return record_.start(path, params);
}

int YFHandleAVData::stopLocalRecord() { return record_.stop(); }

void YFHandleAVData::decodeAVData() {
  // Each loop run starts by waiting for a key frame, whatever earlier calls set.
  is_first_frame_ = true;
  // Kept per loop run, so a new run starts recording timestamps afresh.
  std::uint64_t last_recorded_ms = 0;
  while (is_playing_video_) {
    YFAVPacket packet;
    {
      std::unique_lock lock(raw_mutex_);
      if (raw_list_.empty()) {
        // The 5 ms timeout bounds a missed wake; the continue re-tests the playing flag before the
        // next look.
        if (is_playing_video_) clock_->wait_us(5000, raw_ready_, lock);
        continue;
      }
      packet = std::move(raw_list_.front());
      raw_list_.pop_front();
      --raw_count_;
    }
    if (!packet.data) continue;
    const auto& bytes = *packet.data;
    const auto head = readFrameHead(bytes);
    if (!head) continue;
    const std::uint8_t* payload = bytes.data() + kAVHeadSize;
    const auto length = static_cast<std::uint32_t>(bytes.size() - kAVHeadSize);
    switch (head->codec) {
      case kAVCodecH264:
      case kAVCodecH265:
        decodeVideo(*head, payload, length, packet.intakeTime, last_recorded_ms);
        break;
      case kAVCodecG711A:
      case kAVCodecAAC:
        decodeAudio(*head, payload, length);
        break;
      // Frames of any other codec are dropped.
      default:
        break;
    }
  }
  DLOG_DEBUG("end decode AVData...");
}

void YFHandleAVData::decodeVideo(const AVHead& head, const std::uint8_t* payload, std::uint32_t length,
                                 std::uint64_t intake_ms, std::uint64_t& last_recorded_ms) {
  // Made before the gate, so the decoder exists by the time an H.265 key frame passes it.
  if (head.codec == kAVCodecH265 && !video_h265_) SEVideo_Create(SEVIDEO_TYPE_H265, video_h265_.put());
  // While waiting for a key frame, both recording and decoding skip frames.
  if (!is_playing_video_ || (is_first_frame_ && !head.isKeyFrame())) return;
  is_first_frame_ = false;
  if (record_.isRecording()) {
    std::uint64_t ts = head.timestamp_ms;
    // Timestamps are kept non-decreasing for the writer: after 1000, a frame stamped 990 is
    // recorded at 1001; a stamp of 0 is passed as is.
    if (ts != 0 && ts < last_recorded_ms) ts = last_recorded_ms + 1;
    last_recorded_ms = ts;
    // Recording happens before decoding, so a frame the decoder rejects still reaches the file.
    record_.addVideoFrame(payload, length, ts, head.isKeyFrame(), head.codec);
  }
  video_encode_type_ = head.codec;
  void* decoder = head.codec == kAVCodecH265 ? video_h265_.get() : video_h264_.get();
  if (!decoder) {
    DLOG_WARNING("*-8-8-8-8-8-8-decode");
    return;
  }
  // out_length goes in as the buffer's room and comes back as the decoded size, or as the size
  // needed when the picture does not fit.
  std::uint64_t out_length = yuv_buffer_.size();
  std::int32_t width = 0;
  std::int32_t height = 0;
  int result =
      SEVideo_Decode2YUV(decoder, payload, 0, length, yuv_buffer_.data(), 0, &out_length, &width, &height);
  if (result == SEVIDEO_ERR_DOES_NOT_FIT) {
    // Pictures above 2560x1440: the buffer grows to what the decoder asks,
    // up to a bound that a forged size cannot push past.
    if (out_length > kMaxVideoBufferBytes) {
      DLOG_WARNING("picture too large: ", width, "x", height);
      return;
    }
    DLOG_INFO("video buffer grows to ", out_length, " bytes for ", width, "x", height);
    // For example, a 3840x2160 picture asks for 12441600 bytes, which is under the 7680x4320
    // bound, so the buffer grows to that.
    yuv_buffer_.resize(out_length);
    // A key frame depends on nothing before it, so decoding it again shows
    // it; any other picture would be decoded twice, and is let go.
    if (!head.isKeyFrame()) return;
    out_length = yuv_buffer_.size();
    result =
        SEVideo_Decode2YUV(decoder, payload, 0, length, yuv_buffer_.data(), 0, &out_length, &width, &height);
  }
  // A failed or empty decode adds nothing and leaves the gate open.
  if (result <= 0 || out_length == 0) return;
  YFVideoFrame frame{out_length,
                     pictures_->copy(yuv_buffer_.data(), out_length),
                     head.timestamp_ms,
                     width,
                     height,
                     head.frameRate,
                     head.frameType,
                     intake_ms};
  {
    std::lock_guard lock(video_mutex_);
    // A width change is accepted only on a key frame. After 1280, a 1920-wide non-key picture is
    // dropped, while a 1920-wide key frame switches the accepted width to 1920.
    if (previous_width_ == 0) previous_width_ = width;
    if (width == previous_width_) {
      video_list_.push_back(std::move(frame));
      ++video_count_;
    } else if (head.isKeyFrame()) {
      previous_width_ = width;
      video_list_.push_back(std::move(frame));
      ++video_count_;
    } else {
      return;
    }
  }
  video_ready_.notify_one();
}

void YFHandleAVData::decodeAudio(const AVHead& head, const std::uint8_t* payload, std::uint32_t length) {
  // Sound follows the picture: nothing is decoded before the first one is shown.
  if (!is_playing_audio_ || !picture_shown_) return;
  std::lock_guard lock(audio_decoder_mutex_);
  // A frame of the other codec than the one selected cannot be decoded.
  if (!audio_decoder_ || head.codec != audio_decode_type_) return;
  if (length == 0 || length > kAudioBufferBytes - static_cast<std::uint32_t>(audio_offset_)) return;
  // Zeroing first leaves the reserved AAC room as zeros before the head is written.
  decode_buffer_.fill(0);
  std::memcpy(decode_buffer_.data() + audio_offset_, payload, length);
  // Only the AAC selection leaves room for the head the recording needs.
  if (audio_offset_ == kAACRoom && record_.isRecording()) {
    assembleAACHead(decode_buffer_.data(), kAudioRecordRateIndex,
                    static_cast<std::int32_t>(length + kAACRoom));
    // The recording gets the ADTS head followed by the payload, 7 bytes longer than the frame.
    record_.addAudioFrame(decode_buffer_.data(), length + kAACRoom, head.timestamp_ms);
  }
  pcm_buffer_.fill(0);
  // Goes in as the PCM buffer's room and comes back as the decoded length.
  std::uint32_t pcm_length = kAudioBufferBytes;
  int rate = 0;
  {
    // info_mutex_ is taken inside audio_decoder_mutex_, so audio_decoder_mutex_ must never be
    // taken while info_mutex_ is held.
    std::lock_guard info_lock(info_mutex_);
    rate = device_param_info_.a_nSampleRate ? device_param_info_.a_nSampleRate : 8000;
  }
  int result = 0;
  // Offset 0 means G.711 A-law, which uses the plain decode call; AAC goes through the call that
  // takes the sample rate.
  if (audio_offset_ == 0) {
    result =
        SEAudio_Decode(audio_decoder_.get(), decode_buffer_.data(), length, pcm_buffer_.data(), &pcm_length);
  } else {
    result = SEAudio_Decode2(audio_decoder_.get(), head.codec == kAVCodecG711A ? 1 : 0, rate,
                             decode_buffer_.data(), 0, length, pcm_buffer_.data(), 0, &pcm_length);
  }
  if (result <= 0 || pcm_length == 0) return;
  YFAudioFrame frame{pcm_length, make_buffer(pcm_buffer_.data(), pcm_length), head.timestamp_ms};
  {
    std::lock_guard list_lock(audio_mutex_);
    audio_list_.push_back(std::move(frame));
    ++audio_count_;
  }
  audio_ready_.notify_one();
}

void YFHandleAVData::renderVideoData() {
  while (is_playing_video_) {
    YFVideoFrame frame;
    std::uint64_t waiting = 0;
    {
      std::unique_lock lock(video_mutex_);
      if (video_list_.empty()) {
        if (is_playing_video_) clock_->wait_us(8000, video_ready_, lock);
        continue;
      }
      frame = std::move(video_list_.front());
      video_list_.pop_front();
      // The count left after the pop is passed to the pacing, so a backlog can shorten the sleep.
      waiting = --video_count_;
    }
    // The exchange serves each request with exactly one picture. The frame is copied into the task
    // so the file is written off the render thread.
    if (is_capture_picture_.exchange(false)) {
      std::string folder;
      SnapshotCallback done;
      {
        std::lock_guard lock(info_mutex_);
        folder = snap_local_path_;
        done = snap_back_;
      }
      snapshot_queue_->async([frame, folder, done] { capturePictureWithFrame(frame, folder, done); });
    }
    std::shared_ptr<YFHandleAVDataOutput> view;
    {
      std::lock_guard lock(info_mutex_);
      view = delegate_.lock();
    }
    if (view)
      view->YFVideoDataOutputWithData(frame.data, static_cast<std::int64_t>(frame.dataLength), frame.width,
                                      frame.high);
    // The audio loop compares each PCM block's timestamp with this position.
    video_position_ = frame.nTimeStamp;
    // Sets the flag that lets decodeAudio start producing sound.
    picture_shown_ = true;
    // The sleep after each picture is derived from its frame rate, the drift between its timestamp
    // and its intake time, and the backlog.
    const std::int64_t correction = tick_corrector_.tickCorrection(frame.nTimeStamp, frame.intakeTime);
    const std::uint64_t sleep = paced_sleep_us(base_interval_ms(frame.fps), correction, waiting);
    if (sleep > 0) clock_->sleep_us(sleep);
  }
  DLOG_DEBUG("stop rendvideo Frame");
}

void YFHandleAVData::renderAudioData() {
  while (is_playing_audio_) {
    YFAudioFrame block;
    AudioAction action = AudioAction::kWait;
    {
      std::unique_lock lock(audio_mutex_);
      if (audio_list_.empty()) {
        if (is_playing_audio_) clock_->wait_us(5000, audio_ready_, lock);
        continue;
      }
      // The action is decided while the front block is still in the list, so a kWait leaves that
      // block in place for the next look.
      action = audio_action(video_position_.load(), audio_list_.front().nTimeStamp);
      if (action != AudioAction::kWait) {
        block = std::move(audio_list_.front());
        audio_list_.pop_front();
        --audio_count_;
      }
    }
    // Waiting 5 ms lets the picture catch up before the same block is tested again.
    if (action == AudioAction::kWait) {
      clock_->sleep_us(5000);
      continue;
    }
    // Any action other than kPlay drops the block it popped.
    if (action != AudioAction::kPlay || !block.data) continue;
    if (auto player = audioPlayer())
      player->playAudioWithBuffer(block.data->data(), static_cast<std::uint32_t>(block.dataLength));
  }
  DLOG_DEBUG("stop rendAudio Frame");
}

}  // namespace norvale::media
