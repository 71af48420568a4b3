#pragma once
// The camera's media, made once at start with FFmpeg: for each picture size
// a run of H.264 or H.265 access units (a key frame every `gop` frames, each
// key frame led by its parameter sets), and raw AAC frames of a 440 Hz tone
// (16 kHz mono, without ADTS heads, as a camera sends them). Immutable once
// made, so several cameras may share it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/camera_codec.h"

namespace norvale::simcamera {

struct MediaOptions {
  uint16_t codec = media::kAVCodecH264;  // or media::kAVCodecH265
  int fps = 15;
  // One stream per quality code: quality code q plays sizes[q].
  std::vector<std::pair<int, int>> sizes{{320, 240}, {160, 120}};
  int frames = 10;  // per size; the camera loops them
  int gop = 5;
  int audioFrames = 8;
};

struct VideoFrame {
  std::vector<uint8_t> bytes;  // one Annex B access unit
  bool key = false;
};

class CameraMedia {
 public:
  // Encodes everything; null with a reason in *error when FFmpeg cannot.
  static std::shared_ptr<const CameraMedia> make(const MediaOptions& options, std::string* error);

  const MediaOptions& options() const { return options_; }
  const std::vector<VideoFrame>& video(size_t sizeIndex) const { return video_.at(sizeIndex); }
  const std::vector<std::vector<uint8_t>>& audio() const { return audio_; }
  static constexpr uint16_t kAudioSampleRate = 16000;
  static constexpr double kToneHz = 440.0;
  static constexpr int kAudioFrame_ms = 64;  // 1024 samples at 16 kHz

 private:
  MediaOptions options_;
  std::vector<std::vector<VideoFrame>> video_;
  std::vector<std::vector<uint8_t>> audio_;
};

// True when an access unit opens with parameter sets (H.264 SPS; H.265 VPS),
// as every key frame a camera sends must.
bool startsWithParameterSets(const std::vector<uint8_t>& accessUnit, bool hevc);

}  // namespace norvale::simcamera
