// deps: norvale::media
// Arbitrary bytes as received camera audio: the ADTS head reader, every
// speech decoder and the AAC decoder fed in pieces, through SEAudio.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/audio/adts.h"
#include "media/audio/se_audio.h"
#include "media/c_handle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t selector = data[0];
  const uint8_t* body = data + 1;
  const size_t body_size = size - 1 > 4096 ? 4096 : size - 1;

  if (auto head = norvale::media::parse_adts_head(std::span<const uint8_t>(body, body_size))) {
    if (head->frame_length < head->head_length || head->sample_rate_hz == 0) __builtin_trap();
  }

  const int type = 1 + (selector & 3);
  norvale::media::SEAudioHandle handle;
  if (SEAudio_Create(type, handle.put()) != 1) __builtin_trap();
  void* h = handle.get();
  std::vector<uint8_t> pcm(65536);
  std::vector<uint8_t> in(body, body + body_size);
  in.resize(body_size + 7);
  if (type == 4) {
    // Pieces of a size taken from the selector, as the network would cut them.
    const size_t piece = 1 + (selector >> 2) * 13;
    for (size_t pos = 0; pos < body_size; pos += piece) {
      const size_t len = pos + piece > body_size ? body_size - pos : piece;
      uint32_t cap = 4096;
      if (SEAudio_Decode(h, in.data() + pos, static_cast<uint32_t>(len), pcm.data(), &cap) > 0 && cap > 4096)
        __builtin_trap();
    }
    // Raw frames behind room for a head, at a rate from the selector.
    static const int rates[] = {8000, 16000, 44100, 9600};
    std::vector<uint8_t> room(body_size + 7);
    std::memcpy(room.data() + 7, body, body_size);
    uint32_t cap = 4096;
    SEAudio_Decode2(h, 0, rates[selector >> 6], room.data(), 0, static_cast<uint32_t>(body_size), pcm.data(),
                    0, &cap);
    if (cap > 4096) __builtin_trap();
  } else {
    uint32_t cap = static_cast<uint32_t>(pcm.size());
    SEAudio_Decode(h, in.data(), static_cast<uint32_t>(body_size), pcm.data(), &cap);
    if (cap > pcm.size()) __builtin_trap();
    // A capacity too small must be refused, not overrun.
    cap = static_cast<uint32_t>(body_size);
    SEAudio_Decode(h, in.data(), static_cast<uint32_t>(body_size), pcm.data(), &cap);
    if (cap > body_size) __builtin_trap();
  }
  return 0;
}
