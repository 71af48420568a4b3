#pragma once
// ITU-T G.726 per-sample core: adaptive quantizer and scale factor, the
// two-pole six-zero predictor, tone and transition detection, and one
// encoder/decoder pair per rate (16, 24, 32 and 40 kbit/s).
//
// A state belongs to one stream and one thread; the tables are constant.
// Coders take the PCM-side coding (below) and return -1 for any other.
#include <cstdint>

namespace norvale::media {

// PCM-side sample format of a G.726 coder.
enum G726Coding : std::uint8_t {
  AUDIO_ENCODING_ULAW = 0,    // one u-law byte per sample
  AUDIO_ENCODING_ALAW = 1,    // one A-law byte per sample
  AUDIO_ENCODING_LINEAR = 2,  // signed 16-bit host-order samples
};

struct g726_state {
  std::int64_t yl;     // locked scale factor
  std::int16_t yu;     // unlocked scale factor
  std::int16_t dms;    // short-term mean of F[I]
  std::int16_t dml;    // long-term mean of F[I]
  std::int16_t ap;     // speed control
  std::int16_t a[2];   // pole coefficients
  std::int16_t b[6];   // zero coefficients
  std::int16_t pk[2];  // signs of the last two partial signal estimates
  std::int16_t dq[6];  // quantised differences, floating format
  std::int16_t sr[2];  // reconstructed signals, floating format
  std::int8_t td;      // tone detect
};

void g726_init_state(g726_state* state);

int fmult(int an, int srn);
int predictor_zero(const g726_state* state);
int predictor_pole(const g726_state* state);
int step_size(const g726_state* state);
int quantize(int d, int y, const std::int16_t* table, int size);
int reconstruct(int sign, int dqln, int y);
void update(int code_size, int y, int wi, int fi, int dq, int sr, int dqsez, g726_state* state);
int tandem_adjust_alaw(int sr, int se, int y, int i, int sign, const std::int16_t* qtab);
int tandem_adjust_ulaw(int sr, int se, int y, int i, int sign, const std::int16_t* qtab);

// Encoders return the code word; decoders return the sample (linear coding)
// or the 8-bit code after tandem adjustment.
int g726_16_encoder(int sample, int coding, g726_state* state);
int g726_16_decoder(int code, int coding, g726_state* state);
int g726_24_encoder(int sample, int coding, g726_state* state);
int g726_24_decoder(int code, int coding, g726_state* state);
int g726_32_encoder(int sample, int coding, g726_state* state);
int g726_32_decoder(int code, int coding, g726_state* state);
int g726_40_encoder(int sample, int coding, g726_state* state);
int g726_40_decoder(int code, int coding, g726_state* state);

}  // namespace norvale::media
