#pragma once
// One audio codec of one type with its own encoder and decoder state: the
// object behind an SEAudio handle. One user (thread) at a time.
#include <cstdint>
#include <memory>

#include "media/audio/aac_decoder.h"
#include "media/audio/aac_encoder.h"
#include "media/audio/adpcm.h"
#include "media/audio/codec_g726.h"

namespace norvale::media {

enum AudioCodecType : std::uint8_t {
  kAudioCodecNone = 0,
  kAudioCodecImaAdpcm = 1,
  kAudioCodecG726 = 2,
  kAudioCodecG711A = 3,
  kAudioCodecAac = 4,
};

class AudioManagerTool {
 public:
  explicit AudioManagerTool(std::uint8_t type);
  ~AudioManagerTool();
  AudioManagerTool(const AudioManagerTool&) = delete;
  AudioManagerTool& operator=(const AudioManagerTool&) = delete;

  std::uint8_t type() const { return type_; }

  // Results as SEAudio_Encode and SEAudio_Decode give them.
  int Audio_encode(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                   std::uint32_t* out_length);
  int Audio_decode(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                   std::uint32_t* out_length);

  // Sampling index for the ADTS heads of SEAudio_Decode2, looked up again
  // whenever the rate differs from the last one; -1 for a rate without index.
  int adts_index_for(int sample_rate_hz);

 private:
  std::uint8_t type_;
  int adts_rate_ = -1;
  int adts_index_ = -1;
  CAdpcm adpcm_encoder_;
  CAdpcm adpcm_decoder_;
  g726_handle* g726_encoder_ = nullptr;
  g726_handle* g726_decoder_ = nullptr;
  std::unique_ptr<AacDecoder> aac_decoder_;
  std::unique_ptr<AacEncoder> aac_encoder_;
};

namespace seaudio {
// Writes the 7-byte ADTS head (AAC LC, one channel) for a sampling index and a
// frame length that counts the head; false, writing nothing, when either
// does not fit its field.
bool assembleAACHead(std::uint8_t* buffer, int index, int frame_length);
}  // namespace seaudio

}  // namespace norvale::media
