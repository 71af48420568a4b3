// The four G.726 rates share one encoder and one decoder shape; they differ
// in their tables, code width and a few masks, gathered per rate below.
#include <algorithm>
#include <array>

#include "media/audio/g711.h"
#include "media/audio/g72x.h"

namespace norvale::media {
namespace {

// Holds one rate's parameters. qtab holds qtab_size quantizer decision levels. dqlntab, witab and
// fitab are indexed by the code, and witab entries are shifted left by witab_shift before use.
// sign_bit is the code's top bit, code_mask covers all of its bits, and code_size is the width
// passed to update.
struct Rate {
  const std::int16_t* qtab;
  int qtab_size;
  const std::int16_t* dqlntab;
  const std::int16_t* witab;
  int witab_shift;
  const std::int16_t* fitab;
  int code_mask;
  int sign_bit;
  int sr_mask;  // magnitude bits of a negative dq
  int code_size;
  bool clamp_linear;
};

constexpr std::array<std::int16_t, 1> qtab_723_16 = {261};
// Each per-code table is mirrored, with entry i equal to entry code_mask - i, so positive and
// negative codes of the same magnitude share their values.
constexpr std::array<std::int16_t, 4> dqlntab_16 = {116, 365, 365, 116};
constexpr std::array<std::int16_t, 4> witab_16 = {-704, 14048, 14048, -704};
constexpr std::array<std::int16_t, 4> fitab_16 = {0, 0xE00, 0xE00, 0};

constexpr std::array<std::int16_t, 3> qtab_723_24 = {8, 218, 331};
constexpr std::array<std::int16_t, 8> dqlntab_24 = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr std::array<std::int16_t, 8> witab_24 = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr std::array<std::int16_t, 8> fitab_24 = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

constexpr std::array<std::int16_t, 7> qtab_721 = {-124, 80, 178, 246, 300, 349, 400};
constexpr std::array<std::int16_t, 16> dqlntab_32 = {-2048, 4,   135, 213, 273, 323, 373, 425,
                                                     425,   373, 323, 273, 213, 135, 4,   -2048};
constexpr std::array<std::int16_t, 16> witab_32 = {-12,  18,  41,  64,  112, 198, 355, 1122,
                                                   1122, 355, 198, 112, 64,  41,  18,  -12};
constexpr std::array<std::int16_t, 16> fitab_32 = {0,     0,     0,     0x200, 0x200, 0x200, 0x600, 0xE00,
                                                   0xE00, 0x600, 0x200, 0x200, 0x200, 0,     0,     0};

constexpr std::array<std::int16_t, 15> qtab_723_40 = {-122, -16, 68,  139, 198, 250, 298, 339,
                                                      378,  413, 445, 475, 502, 527, 552};
constexpr std::array<std::int16_t, 32> dqlntab_40 = {-2048, -66, 28,  104, 169, 224, 274, 318, 358, 395,  429,
                                                     459,   488, 514, 539, 566, 566, 539, 514, 488, 459,  429,
                                                     395,   358, 318, 274, 224, 169, 104, 28,  -66, -2048};
constexpr std::array<std::int16_t, 32> witab_40 = {
    448,   448,   768,   1248,  1280, 1312, 1856, 3200, 4512, 5728, 7008, 8960, 11456, 14080, 16928, 22272,
    22272, 16928, 14080, 11456, 8960, 7008, 5728, 4512, 3200, 1856, 1312, 1280, 1248,  768,   448,   448};
constexpr std::array<std::int16_t, 32> fitab_40 = {0,     0,     0,     0,     0,     0x200, 0x200, 0x200,
                                                   0x200, 0x200, 0x400, 0x600, 0x800, 0xA00, 0xC00, 0xC00,
                                                   0xC00, 0xC00, 0xA00, 0x800, 0x600, 0x400, 0x200, 0x200,
                                                   0x200, 0x200, 0x200, 0,     0,     0,     0,     0};

constexpr Rate kRate16{qtab_723_16.data(),
                       1,
                       dqlntab_16.data(),
                       witab_16.data(),
                       0,
                       fitab_16.data(),
                       0x03,
                       0x02,
                       0x3FFF,
                       2,
                       false};
constexpr Rate kRate24{qtab_723_24.data(),
                       3,
                       dqlntab_24.data(),
                       witab_24.data(),
                       0,
                       fitab_24.data(),
                       0x07,
                       0x04,
                       0x3FFF,
                       3,
                       false};
// 32 kbit/s stores its witab divided by 32, restored by shift 5. It is the only rate whose linear
// decode clamps here.
constexpr Rate kRate32{
    qtab_721.data(), 7, dqlntab_32.data(), witab_32.data(), 5, fitab_32.data(), 0x0F, 0x08, 0x3FFF, 4, true};
constexpr Rate kRate40{qtab_723_40.data(),
                       15,
                       dqlntab_40.data(),
                       witab_40.data(),
                       0,
                       fitab_40.data(),
                       0x1F,
                       0x10,
                       0x7FFF,
                       5,
                       false};

struct Estimate {
  std::int16_t sez;  // zero-predictor part
  std::int16_t se;   // signal estimate
};

// sez is the zero-predictor part alone, and se adds the pole part. Both are the summed fixed-point
// products halved.
Estimate estimate(const g726_state* state) {
  const int sezi = predictor_zero(state);
  return {static_cast<std::int16_t>(sezi >> 1),
          static_cast<std::int16_t>((sezi + predictor_pole(state)) >> 1)};
}

// Reconstructs from code i, updates the state and returns the reconstructed signal.
std::int16_t reconstruct_and_update(const Rate& r, int i, int y, Estimate e, g726_state* state) {
  // reconstruct returns a negative dq as its magnitude minus 0x8000. Masking with sr_mask recovers
  // the magnitude, and sr subtracts it from the estimate.
  const auto dq = static_cast<std::int16_t>(reconstruct(i & r.sign_bit, r.dqlntab[i], y));
  const auto sr = static_cast<std::int16_t>(dq < 0 ? e.se - (dq & r.sr_mask) : e.se + dq);
  // sr - se is the signed reconstructed difference, so dqsez is that difference plus the
  // zero-predictor part; update uses its sign to adapt the pole coefficients.
  const auto dqsez = static_cast<std::int16_t>(sr + e.sez - e.se);
  // update must come after the estimate and the reconstruction, because it shifts the dq and sr
  // histories that the predictors read.
  update(r.code_size, y, r.witab[i] << r.witab_shift, r.fitab[i], dq, sr, dqsez, state);
  return sr;
}

int encode(const Rate& r, int sample, int coding, g726_state* state) {
  int sl = 0;
  // All three codings are reduced to 14 bits by >> 2, the scale the predictor works in. An unknown
  // coding returns -1 without touching the state.
  switch (coding) {
    case AUDIO_ENCODING_ALAW:
      sl = alaw2linear(static_cast<std::uint8_t>(sample)) >> 2;
      break;
    case AUDIO_ENCODING_ULAW:
      sl = ulaw2linear(static_cast<std::uint8_t>(sample)) >> 2;
      break;
    case AUDIO_ENCODING_LINEAR:
      sl = static_cast<std::int16_t>(sample) >> 2;  // 14-bit dynamic range
      break;
    default:
      return -1;
  }
  const Estimate e = estimate(state);
  const auto d = static_cast<std::int16_t>(sl - e.se);
  const int y = step_size(state);
  // Example at 16 kbit/s: a small positive d below the single decision level gives quan index 0,
  // which quantize maps to 3. A small negative d also gives 3, and the next line turns the
  // positive case into 0.
  int i = quantize(d, y, r.qtab, r.qtab_size);
  // At 16 kbit/s the quantizer answers 3 for the whole zero region; the
  // sign of the difference splits it into the two small codes.
  if (r.code_size == 2 && i == 3 && d >= 0) i = 0;
  // The encoder runs the same reconstruction and update as the decoder, so both sides keep
  // identical state for the same code sequence.
  reconstruct_and_update(r, i, y, e, state);
  return i;
}

int decode(const Rate& r, int code, int coding, g726_state* state) {
  if (coding != AUDIO_ENCODING_ULAW && coding != AUDIO_ENCODING_ALAW && coding != AUDIO_ENCODING_LINEAR)
    return -1;
  // Only the low code_size bits are used; any higher bits in the caller's code are ignored.
  const int i = code & r.code_mask;
  const Estimate e = estimate(state);
  const int y = step_size(state);
  const std::int16_t sr = reconstruct_and_update(r, i, y, e, state);
  // For A-law and u-law the result is a code byte chosen by the tandem adjustment. For linear
  // coding, sr << 2 restores the 16-bit scale.
  switch (coding) {
    case AUDIO_ENCODING_ALAW:
      return tandem_adjust_alaw(sr, e.se, y, i, r.sign_bit, r.qtab);
    case AUDIO_ENCODING_ULAW:
      return tandem_adjust_ulaw(sr, e.se, y, i, r.sign_bit, r.qtab);
    default:
      // Only 32 kbit/s clamps here. At the other rates the value can pass 16 bits, and
      // write_sample in codec_g726.cpp clamps it.
      return r.clamp_linear ? std::clamp(sr << 2, -32768, 32767) : sr << 2;
  }
}

}  // namespace

// Each public entry binds one Rate; codec_g726.cpp reaches these entries through its kLayouts
// table.
int g726_16_encoder(int sample, int coding, g726_state* state) {
  return encode(kRate16, sample, coding, state);
}
int g726_16_decoder(int code, int coding, g726_state* state) { return decode(kRate16, code, coding, state); }
int g726_24_encoder(int sample, int coding, g726_state* state) {
  return encode(kRate24, sample, coding, state);
}
int g726_24_decoder(int code, int coding, g726_state* state) { return decode(kRate24, code, coding, state); }
int g726_32_encoder(int sample, int coding, g726_state* state) {
  return encode(kRate32, sample, coding, state);
}
int g726_32_decoder(int code, int coding, g726_state* state) { return decode(kRate32, code, coding, state); }
int g726_40_encoder(int sample, int coding, g726_state* state) {
  return encode(kRate40, sample, coding, state);
}
int g726_40_decoder(int code, int coding, g726_state* state) { return decode(kRate40, code, coding, state); }

}  // namespace norvale::media
