/*
 * Frames the per-sample G.726 coders into buffer calls on a g726_handle, which owns one g726_state
 * and fixes the rate and coding. kLayouts is indexed by the handle's rate and supplies the code
 * width, the group size and the coder pair, so each buffer function validates the handle before
 * indexing it. Encoding reads samples, codes a whole group and packs it with g726_pack. Decoding
 * unpacks codes per byte or per 32-bit word and stores each result with write_sample. The coder
 * state carries over from call to call, so a stream must pass through one handle, in order.
 */
#include "media/audio/codec_g726.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/dlog.h"

namespace norvale::media {
namespace {

// Logs the failed condition with the caller's function name, then aborts. Being noreturn lets
// callers rely on execution not continuing past a failed check.
[[noreturn]] void check_failed(const char* function, const char* condition) {
  DLogAt(DLogLevel::kError, __FILE__, function, __LINE__, "Assertion `", condition, "' failed.");
  std::abort();
}

// The do/while(0) makes the macro a single statement, and #cond turns the condition into the text
// of the message.
#define G726_CHECK(cond)                        \
  do {                                          \
    if (!(cond)) check_failed(__func__, #cond); \
  } while (0)

// bits times group_samples is the packed size of one group: 32 bits at 16 and 32 kbit/s, and 30
// bits at 24 and 40 kbit/s.
struct RateLayout {
  int bits;
  int group_samples;
  int (*encoder)(int, int, g726_state*);
  int (*decoder)(int, int, g726_state*);
};

// Entries follow G726Rate order, so rates 0 to 3 index them directly.
constexpr RateLayout kLayouts[4] = {
    {2, 16, g726_16_encoder, g726_16_decoder},
    {3, 10, g726_24_encoder, g726_24_decoder},
    {4, 8, g726_32_encoder, g726_32_decoder},
    {5, 6, g726_40_encoder, g726_40_decoder},
};

void check_handle(const g726_handle* pHandle, const std::uint8_t* inBuf, const std::uint8_t* outBuf,
                  const std::uint32_t* outLen, const char* function) {
  if (pHandle == nullptr) check_failed(function, "pHandle != NULL");
  if (inBuf == nullptr) check_failed(function, "inBuf != NULL");
  if (outBuf == nullptr) check_failed(function, "outBuf != NULL");
  if (outLen == nullptr) check_failed(function, "outLen != NULL");
  // Rejecting rates above G726_40 keeps the kLayouts index within 0 to 3.
  if (pHandle->rate > G726_40) check_failed(function, "FALSE");
}

bool linear(const g726_handle* h) { return h->coding == AUDIO_ENCODING_LINEAR; }

// k is a sample index. Linear input is read as a host-order 16-bit value at byte offset 2k through
// memcpy, so any alignment works; other codings take one byte per sample.
int read_sample(const g726_handle* h, const std::uint8_t* in, std::uint32_t k) {
  if (!linear(h)) return in[k];
  std::int16_t s;
  std::memcpy(&s, in + 2 * k, 2);
  return s;
}

// Writes one decoder output; returns the bytes written.
std::uint32_t write_sample(const g726_handle* h, int value, std::uint8_t* out) {
  // 8-bit codings store the coder's result as one byte. Linear coding stores a 16-bit host-order
  // sample, so for example a result of 40000 is stored as 32767.
  if (!linear(h)) {
    *out = static_cast<std::uint8_t>(value);
    return 1;
  }
  // The 16, 24 and 40 kbit/s decoders can reconstruct beyond 16 bits on
  // overdriven input; clamp instead of letting the value wrap.
  const auto s = static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
  std::memcpy(out, &s, 2);
  return 2;
}

}  // namespace

// An out-of-range rate or coding, or a null out-pointer, ends the process rather than returning 0;
// a return of 0 means only that allocation failed.
int g726_state_create(std::uint8_t bitrule, std::uint8_t coding, g726_handle** state) {
  G726_CHECK(bitrule >= G726_16 && bitrule <= G726_40);
  G726_CHECK(coding == AUDIO_ENCODING_ALAW || coding == AUDIO_ENCODING_ULAW ||
             coding == AUDIO_ENCODING_LINEAR);
  G726_CHECK(state != NULL);
  // Both allocations use nothrow new. If the second fails the first is freed, and *state is
  // written only on success.
  auto* h = new (std::nothrow) g726_handle{};
  if (!h) return 0;
  h->state = new (std::nothrow) g726_state{};
  if (!h->state) {
    delete h;
    return 0;
  }
  g726_init_state(h->state);
  h->rate = bitrule;
  h->coding = coding;
  *state = h;
  return 1;
}

void g726_state_destroy(g726_handle** state) {
  G726_CHECK(state != NULL);
  // A handle that is already null stays null, so a second destroy on the same pointer only
  // rewrites null.
  if (*state) {
    delete (*state)->state;
    delete *state;
  }
  *state = nullptr;
}

// The count must match the width exactly; any other pair aborts.
void g726_pack(std::uint8_t* out, const std::uint8_t* codes, int num_cw, int bits) {
  switch (bits) {
    case 2:
      G726_CHECK(num_cw == 16);
      break;
    case 3:
      G726_CHECK(num_cw == 10);
      break;
    case 4:
      G726_CHECK(num_cw == 8);
      break;
    case 5:
      G726_CHECK(num_cw == 6);
      break;
    default:
      check_failed(__func__, "FALSE");
  }
  // 24 and 40 kbit/s fill only 30 bits, so their top two bits stay 0.
  std::uint32_t word = 0;
  // Each code is masked to its width and shifted in after the previous ones, so the first code
  // ends up most significant. Example at 32 kbit/s: codes 1 to 8 give the word 0x12345678 and the
  // bytes 12 34 56 78.
  for (int i = 0; i < num_cw; ++i) word = (word << bits) | (codes[i] & ((1u << bits) - 1));
  out[0] = static_cast<std::uint8_t>(word >> 24);
  out[1] = static_cast<std::uint8_t>(word >> 16);
  out[2] = static_cast<std::uint8_t>(word >> 8);
  out[3] = static_cast<std::uint8_t>(word);
}

int g726_encode(g726_handle* pHandle, const std::uint8_t* inBuf, std::uint32_t inLen, std::uint8_t* outBuf,
                std::uint32_t* outLen) {
  check_handle(pHandle, inBuf, outBuf, outLen, __func__);
  const RateLayout& layout = kLayouts[pHandle->rate];
  // Example at 16 kbit/s linear: 70 bytes are 35 samples, which make 2 groups of 16. That writes 8
  // bytes and reports 64 input bytes consumed, leaving the last 3 samples for the next call.
  const std::uint32_t samples = linear(pHandle) ? inLen / 2 : inLen;
  const std::uint32_t groups = samples / static_cast<std::uint32_t>(layout.group_samples);
  // Sixteen entries hold the largest group. k keeps counting across groups, so it indexes the
  // whole input.
  std::uint8_t codes[16];
  std::uint32_t k = 0;
  for (std::uint32_t g = 0; g < groups; ++g) {
    for (int c = 0; c < layout.group_samples; ++c, ++k)
      codes[c] = static_cast<std::uint8_t>(
          layout.encoder(read_sample(pHandle, inBuf, k), pHandle->coding, pHandle->state));
    g726_pack(outBuf + 4 * g, codes, layout.group_samples, layout.bits);
  }
  *outLen = 4 * groups;
  const std::uint32_t consumed = groups * static_cast<std::uint32_t>(layout.group_samples);
  return static_cast<int>(linear(pHandle) ? consumed * 2 : consumed);
}

// At 16 and 32 kbit/s every byte counts, with 4 and 2 codes each; at 24 and 40 kbit/s only whole
// 4-byte groups of 10 and 6 codes count. Example: 10 bytes at 24 kbit/s linear are 2 groups, which
// give 20 samples and 40 bytes.
std::uint32_t g726_decoded_size(std::uint8_t rate, std::uint8_t coding, std::uint32_t in_length) {
  if (rate > G726_40) return 0;
  const std::uint32_t width = coding == AUDIO_ENCODING_LINEAR ? 2 : 1;
  switch (rate) {
    case G726_16:
      return in_length * 4 * width;
    case G726_32:
      return in_length * 2 * width;
    case G726_24:
      return in_length / 4 * 10 * width;
    default:
      return in_length / 4 * 6 * width;
  }
}

int g726_decode(g726_handle* pHandle, const std::uint8_t* inBuf, std::uint32_t inLen, std::uint8_t* outBuf,
                std::uint32_t* outLen) {
  check_handle(pHandle, inBuf, outBuf, outLen, __func__);
  const RateLayout& layout = kLayouts[pHandle->rate];
  *outLen = 0;
  std::uint32_t written = 0;
  auto emit = [&](int code) {
    written += write_sample(pHandle, layout.decoder(code, pHandle->coding, pHandle->state), outBuf + written);
  };
  std::uint32_t decoded = 0;
  // At 16 and 32 kbit/s no code spans a byte boundary. Each byte is therefore split top bits
  // first, which reads the codes in the order g726_pack writes them and needs no group alignment.
  if (pHandle->rate == G726_16 || pHandle->rate == G726_32) {
    const int per_byte = 8 / layout.bits;
    for (std::uint32_t i = 0; i < inLen; ++i)
      for (int c = per_byte - 1; c >= 0; --c)
        emit((inBuf[i] >> (c * layout.bits)) & ((1 << layout.bits) - 1));
    decoded = inLen;
  } else {
    // Bytes past the last whole group are neither decoded nor counted in the return value.
    const std::uint32_t groups = inLen / 4;
    for (std::uint32_t g = 0; g < groups; ++g) {
      const std::uint8_t* p = inBuf + 4 * g;
      const std::uint32_t word =
          (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
      for (int c = layout.group_samples - 1; c >= 0; --c)
        emit(static_cast<int>((word >> (c * layout.bits)) & ((1u << layout.bits) - 1)));
    }
    decoded = groups * 4;
  }
  *outLen = written;
  return static_cast<int>(decoded);
}

}  // namespace norvale::media
