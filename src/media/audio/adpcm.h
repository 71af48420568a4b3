#pragma once
// IMA-ADPCM at 4 bits per sample, headerless.
//
// Every encode and decode call starts from a zero predictor and step index,
// so each block is coded on its own. Two codes per byte, the earlier sample
// in the high nibble. PCM is host-order 16-bit samples at any alignment.
// One object per direction and per thread; the caller owns the buffers.
#include <cstdint>

namespace norvale::media {

class CAdpcm {
 public:
  // Encodes length_bytes / 2 samples into (samples + 1) / 2 bytes of `out`;
  // an odd count leaves the last low nibble 0. Writes nothing below 2 bytes.
  void ADPCMEncode(const std::uint8_t* pcm, std::uint32_t length_bytes, std::uint8_t* out);

  // Decodes length * 2 codes, high nibble first, into length * 2 samples.
  void ADPCMDecode(const std::uint8_t* in, std::uint32_t length, std::uint8_t* pcm);

  void EncoderClr() { encoder_ = {}; }
  void DecoderClr() { decoder_ = {}; }

 private:
  struct State {
    std::int32_t predicted = 0;
    std::int32_t index = 0;
  };
  State encoder_;
  State decoder_;
};

}  // namespace norvale::media
