#pragma once
// The object behind an SEMP4_ handle. Every method takes the writer's
// mutex; results are those of the matching SEMP4_ function.
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVStream;

namespace norvale::media {

class MP4 {
 public:
  MP4() = default;
  ~MP4();
  MP4(const MP4&) = delete;
  MP4& operator=(const MP4&) = delete;

  int OpenMp4File(const char* path, int width, int height, int video_type, int sample_rate, int channels,
                  int audio_type, int rotation);
  int AddVideoFrame(const std::uint8_t* data, int offset, int length, std::uint32_t time_stamp_ms,
                    int key_flag);
  int AddVideoFrame_ts(const std::uint8_t* data, int offset, int length, std::uint32_t time_stamp_ms,
                       int key_flag) {
    return AddVideoFrame(data, offset, length, time_stamp_ms, key_flag);
  }
  int AddAudioFrame(const std::uint8_t* data, int offset, int length, std::uint32_t time_stamp_ms);
  int AddAudioFrame_ts(const std::uint8_t* data, int offset, int length, std::uint32_t time_stamp_ms);
  int CloseMp4File();

  static int SEMP4_GetSdkVer(char* buffer, int length);
  static int PreGetWHFromIFrame(const std::uint8_t* bytes, int length, int* size, int count);
  // Decodes the frame with a temporary H.264 decoder for its picture size.
  // 0 when a picture came out; -1..-4 when the decoder cannot be set up;
  // otherwise FFmpeg's negative result.
  static int GetWHDecodeIFrame(const std::uint8_t* bytes, int length, int* size, int count);

 private:
  int finish_locked();
  void discard_locked();
  int create_file_locked();
  int start_file_locked(std::span<const std::uint8_t> frame, int key_flag, std::uint32_t time_stamp_ms);
  std::span<const std::uint8_t> strip_parameter_sets(std::span<const std::uint8_t> frame);
  int write_audio_locked(std::span<const std::uint8_t> frame, std::int64_t time_in_rate);
  bool is_hevc() const;

  std::mutex mutex_;
  AVFormatContext* context_ = nullptr;
  AVStream* video_ = nullptr;
  AVStream* audio_ = nullptr;
  std::string path_;
  std::uint32_t first_video_ts_ = 0;
  int video_codec_id_ = 27;
  int audio_codec_id_ = 0;
  // The parameter-set NAL units of the decoder configuration (without start codes).
  std::vector<std::vector<std::uint8_t>> parameter_sets_;
  bool sets_changed_ = false;
  std::vector<std::uint8_t> scratch_;
  std::uint64_t video_frame_count_ = 0;
  std::uint32_t audio_ts_ = 0;
  bool have_audio_ts_ = false;
  int sample_rate_ = 0;
  bool open_ = false;
  bool file_opened_ = false;   // the output file is open
  bool file_created_ = false;  // ... and this writer made it (a new regular file)
  bool file_failed_ = false;   // the output file could not be made
  bool header_written_ = false;
  // Strictly increasing track times: last written time and the offset added
  // after equal or backward device time stamps.
  std::int64_t last_video_time_ = -1;
  std::int64_t video_offset_ = 0;
  std::int64_t last_video_step_ = 0;
  std::int64_t last_audio_time_ = -1;
  std::int64_t audio_offset_ = 0;
};

}  // namespace norvale::media
