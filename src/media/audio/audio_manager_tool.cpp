/*
 * Dispatches encode and decode calls to the codec chosen at construction. IMA ADPCM and G.711
 * A-law use only the object's own coders. G.726 gets one 16 kbit/s linear handle per direction,
 * and AAC gets its own encoder and decoder objects. For types 1 to 3 the output size follows from
 * the input length alone, so decoding checks the caller's stated capacity before any output is
 * written.
 */
#include "media/audio/audio_manager_tool.h"

#include <cstring>

#include "media/audio/adts.h"
#include "media/audio/g711.h"
#include "media/audio/se_audio.h"

namespace norvale::media {
namespace {

// Types 1 to 3 decode a fixed number of PCM bytes per input byte.
constexpr std::uint32_t kPcmPerByte[4] = {0, 4, 8, 2};

}  // namespace

// G.726 is fixed at 16 kbit/s with linear samples, which is why kPcmPerByte gives 8 for it: four
// two-bit codes per byte, each decoded to two bytes. If handle creation fails the pointer stays
// null, and the G.726 coding calls then return 0.
AudioManagerTool::AudioManagerTool(std::uint8_t type) : type_(type) {
  switch (type_) {
    case kAudioCodecG726:
      g726_state_create(G726_16, AUDIO_ENCODING_LINEAR, &g726_encoder_);
      g726_state_create(G726_16, AUDIO_ENCODING_LINEAR, &g726_decoder_);
      break;
    case kAudioCodecAac:
      aac_decoder_ = std::make_unique<AacDecoder>();
      aac_encoder_ = std::make_unique<AacEncoder>();
      break;
    default:
      break;
  }
}

AudioManagerTool::~AudioManagerTool() {
  // Only non-null handles are passed on; the AAC objects are released by their unique_ptr members.
  if (g726_encoder_) g726_state_destroy(&g726_encoder_);
  if (g726_decoder_) g726_state_destroy(&g726_decoder_);
}

int AudioManagerTool::Audio_encode(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                                   std::uint32_t* out_length) {
  switch (type_) {
    case kAudioCodecImaAdpcm: {
      if (!out_length) return 0;
      // Example for the size below: 10 input bytes are 5 samples, and (5 + 1) / 2 gives 3 output
      // bytes.
      adpcm_encoder_.ADPCMEncode(in, length, out);
      *out_length = (length / 2 + 1) / 2;  // the last byte of an odd count holds one code
      return 1;
    }
    case kAudioCodecG726: {
      if (!out_length || !g726_encoder_) return 0;
      g726_encode(g726_encoder_, in, length, out, out_length);
      return 1;
    }
    case kAudioCodecG711A: {
      if (!out_length) return 0;
      return g711a_Encode(in, length, out, out_length);
    }
    case kAudioCodecAac:
      return aac_encoder_->encode(in, length, out, out_length);
    default:
      return 0;
  }
}

int AudioManagerTool::Audio_decode(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                                   std::uint32_t* out_length) {
  if (type_ == kAudioCodecAac) return aac_decoder_->decode(in, length, out, out_length);
  // The range check runs before the table lookup, so kPcmPerByte is only indexed with 1, 2 or 3;
  // type 0 and unknown types return 0.
  if (type_ < kAudioCodecImaAdpcm || type_ > kAudioCodecG711A || !out_length) return 0;
  // The output size is fixed by the input: refuse rather than run past the
  // capacity the caller states.
  const std::uint64_t needed = std::uint64_t{length} * kPcmPerByte[type_];
  // The product is formed in 64 bits so a large length cannot wrap. Example: 100 G.726 bytes need
  // 800, so a stated capacity of 799 gets the error and *out_length is set to 0.
  if (needed > *out_length) {
    *out_length = 0;
    return SEAUDIO_ERR_PCM_CAPACITY;
  }
  switch (type_) {
    case kAudioCodecImaAdpcm:
      adpcm_decoder_.ADPCMDecode(in, length, out);
      *out_length = length * 4;
      return 1;
    case kAudioCodecG726:
      if (!g726_decoder_) return 0;
      return g726_decode(g726_decoder_, in, length, out, out_length);
    default:
      return g711a_Decode(in, length, out, out_length);
  }
}

// The lookup runs only when the rate changes. The initial rate of -1 makes the first call with any
// other rate perform it.
int AudioManagerTool::adts_index_for(int sample_rate_hz) {
  if (sample_rate_hz != adts_rate_) {
    adts_rate_ = sample_rate_hz;
    adts_index_ = adts_sampling_index(sample_rate_hz);
  }
  return adts_index_;
}

namespace seaudio {

// The span has the fixed extent kAdtsHeadSize, so buffer must hold that many bytes. The head is
// written for AAC LC with channel configuration 1.
bool assembleAACHead(std::uint8_t* buffer, int index, int frame_length) {
  if (!buffer) return false;
  return write_adts_head(std::span<std::uint8_t, kAdtsHeadSize>(buffer, kAdtsHeadSize), kAacObjectTypeLc,
                         index, 1, frame_length);
}

}  // namespace seaudio

}  // namespace norvale::media
