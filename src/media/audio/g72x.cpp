/*
 * Holds the adaptive machinery that the four G.726 rates share: pole and zero predictors, the
 * step-size blend, the log-domain quantizer and reconstruction, the per-sample state update and
 * the tandem adjustment for 8-bit codings. All state lives in a g726_state. For each sample a
 * caller forms the estimate and step size, obtains or takes a code, reconstructs, and then calls
 * update last, because update shifts the histories the predictors read. Histories hold a small
 * floating format: a 6-bit mantissa with a 4-bit exponent above it, and 0x400 subtracted for
 * negative values.
 */
#include "media/audio/g72x.h"

#include <array>
#include <cstdlib>

#include "media/audio/g711.h"

namespace norvale::media {
namespace {

// With this table, quan gives the bit length of a value below 0x8000. Example: 5 first falls below
// 8, at index 3.
constexpr std::array<std::int16_t, 15> power2 = {1,     2,     4,     8,     0x10,   0x20,   0x40,  0x80,
                                                 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};

// Index of the first table entry above `value` (the table's size if none).
int quan(int value, const std::int16_t* table, int size) {
  int i = 0;
  for (; i < size; ++i)
    if (value < table[i]) break;
  return i;
}

}  // namespace

void g726_init_state(g726_state* s) {
  // yl holds 64 times the long-term step, so 34816 is 544 << 6 and both step sizes start at 544.
  // The history value 32 is the float-format zero that update also writes for zero values.
  s->yl = 34816;
  s->yu = 544;
  s->dms = 0;
  s->dml = 0;
  s->ap = 0;
  for (int i = 0; i < 2; ++i) {
    s->a[i] = 0;
    s->pk[i] = 0;
    s->sr[i] = 32;
  }
  for (int i = 0; i < 6; ++i) {
    s->b[i] = 0;
    s->dq[i] = 32;
  }
  s->td = 0;
}

// Multiplies a predictor coefficient by a signal in the 4-bit exponent,
// 6-bit mantissa floating format of the standard.
int fmult(int an, int srn) {
  // Negative coefficients use a 13-bit magnitude. The coefficient is normalized to a 6-bit
  // mantissa (0 becomes 32), the exponents are added, and the mantissas are multiplied with 0x30
  // for rounding and shifted back. The sign comes from the XOR of both inputs.
  const int anmag = an > 0 ? an : ((-an) & 0x1FFF);
  const int anexp = quan(anmag, power2.data(), 15) - 6;
  const int anmant = anmag == 0 ? 32 : (anexp >= 0 ? anmag >> anexp : anmag << -anexp);
  const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
  const int wanmant = (anmant * (srn & 077) + 0x30) >> 4;
  const int retval = wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp);
  return (an ^ srn) < 0 ? -retval : retval;
}

int predictor_zero(const g726_state* s) {
  // Each coefficient is divided by 4 before its product. The six b coefficients act on the dq
  // history, as the two a coefficients act on the sr history in predictor_pole.
  int sezi = fmult(s->b[0] >> 2, s->dq[0]);
  for (int i = 1; i < 6; ++i) sezi += fmult(s->b[i] >> 2, s->dq[i]);
  return sezi;
}

int predictor_pole(const g726_state* s) {
  return fmult(s->a[1] >> 2, s->sr[1]) + fmult(s->a[0] >> 2, s->sr[0]);
}

int step_size(const g726_state* s) {
  // When ap is 256 or more only the fast yu is used. Below that, y blends yl / 64 toward yu by al
  // / 64. Example: yl / 64 = 600, yu = 1000 and ap = 128 give al = 32 and y = 600 + 400 * 32 / 64
  // = 800. The + 0x3F rounds negative adjustments toward zero.
  if (s->ap >= 256) return s->yu;
  int y = static_cast<int>(s->yl >> 6);
  const int dif = s->yu - y;
  const int al = s->ap >> 2;
  if (dif > 0)
    y += (dif * al) >> 6;
  else if (dif < 0)
    y += (dif * al + 0x3F) >> 6;
  return y;
}

int quantize(int d, int y, const std::int16_t* table, int size) {
  const auto dqm = static_cast<std::int16_t>(std::abs(d));
  // |d| becomes a log value: exp is the bit length of |d| / 2, and the next seven bits form the
  // mantissa. The step's y / 4 is then subtracted before the table search.
  const int exp = quan(dqm >> 1, power2.data(), 15);
  const int mant = ((dqm << 7) >> exp) & 0x7F;
  const auto dl = static_cast<std::int16_t>((exp << 7) + mant);
  const auto dln = static_cast<std::int16_t>(dl - (y >> 2));
  const int i = quan(dln, table, size);
  // Negative differences mirror the index; at 32 kbit/s (size 7), index 3 becomes 15 - 3 = 12. A
  // positive difference in the lowest region gets the top code, size * 2 + 1.
  if (d < 0) return (size << 1) + 1 - i;
  if (i == 0) return (size << 1) + 1;
  return i;
}

int reconstruct(int sign, int dqln, int y) {
  // Adding y / 4 undoes the normalization done in quantize. A negative sum lies below the smallest
  // step and is returned as 0, or as negative zero (-0x8000) when sign is set.
  const auto dql = static_cast<std::int16_t>(dqln + (y >> 2));
  if (dql < 0) return sign ? -0x8000 : 0;
  const int dex = (dql >> 7) & 15;
  // dqt is the mantissa with its leading 1 restored, and the shift scales it by 2^(dex - 7). A
  // negative result is returned as its magnitude minus 0x8000.
  const int dqt = 128 + (dql & 127);
  const auto dq = static_cast<std::int16_t>((dqt << 7) >> (14 - dex));
  return sign ? dq - 0x8000 : dq;
}

void update(int code_size, int y, int wi, int fi, int dq, int sr, int dqsez, g726_state* s) {
  const int pk0 = dqsez < 0 ? 1 : 0;
  auto mag = static_cast<std::int16_t>(dq & 0x7FFF);

  // Transition detector.
  const int ylint = static_cast<int>(s->yl >> 15);
  // A transition is flagged only when the previous sample set td and the dq magnitude exceeds
  // three quarters of a threshold built from yl. That threshold is capped at 31 << 10 once ylint
  // passes 9.
  const int ylfrac = static_cast<int>((s->yl >> 10) & 0x1F);
  const auto thr1 = static_cast<std::int16_t>((32 + ylfrac) << ylint);
  const std::int16_t thr2 = ylint > 9 ? static_cast<std::int16_t>(31 << 10) : thr1;
  const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
  const bool tr = s->td != 0 && mag > dqthr;

  // Quantizer scale factor adaptation.
  int yu = y + ((wi - y) >> 5);
  // yu moves 1/32 of the way toward wi and is held within 544 to 5120. yl then moves 1/64 of the
  // way toward 64 * yu, which keeps yl at 64 times a step size.
  if (yu < 544) yu = 544;
  if (yu > 5120) yu = 5120;
  s->yu = static_cast<std::int16_t>(yu);
  s->yl += s->yu + ((-s->yl) >> 6);

  std::int16_t a2p = 0;
  // A transition clears all eight predictor coefficients. Otherwise each coefficient leaks a
  // little and is nudged by sign agreements.
  if (tr) {
    s->a[0] = s->a[1] = 0;
    for (auto& b : s->b) b = 0;
  } else {
    const int pks1 = pk0 ^ s->pk[0];
    a2p = static_cast<std::int16_t>(s->a[1] - (s->a[1] >> 7));
    // a2 gains a term from a1 limited to -0x100..0xFF. It then moves by 0x80 according to whether
    // pk0 matches the sign from two samples back, and is held within ±12288.
    if (dqsez != 0) {
      const auto fa1 = static_cast<std::int16_t>(pks1 ? s->a[0] : -s->a[0]);
      if (fa1 < -8191)
        a2p = static_cast<std::int16_t>(a2p - 0x100);
      else if (fa1 > 8191)
        a2p = static_cast<std::int16_t>(a2p + 0xFF);
      else
        a2p = static_cast<std::int16_t>(a2p + (fa1 >> 5));
      if (pk0 ^ s->pk[1]) {
        if (a2p <= -12160)
          a2p = -12288;
        else if (a2p >= 12416)
          a2p = 12288;
        else
          a2p = static_cast<std::int16_t>(a2p - 0x80);
      } else if (a2p <= -12416) {
        a2p = -12288;
      } else if (a2p >= 12160) {
        a2p = 12288;
      } else {
        a2p = static_cast<std::int16_t>(a2p + 0x80);
      }
    }
    s->a[1] = a2p;

    s->a[0] = static_cast<std::int16_t>(s->a[0] - (s->a[0] >> 8));
    if (dqsez != 0) s->a[0] = static_cast<std::int16_t>(pks1 == 0 ? s->a[0] + 192 : s->a[0] - 192);
    // a1 is bounded by 15360 minus the new a2, so its range narrows as a2 rises.
    const int a1ul = 15360 - a2p;
    if (s->a[0] < -a1ul)
      s->a[0] = static_cast<std::int16_t>(-a1ul);
    else if (s->a[0] > a1ul)
      s->a[0] = static_cast<std::int16_t>(a1ul);

    for (int i = 0; i < 6; ++i) {
      // b leaks by 1/256, or by 1/512 at 40 kbit/s. When dq is nonzero, b moves by 128 toward
      // agreement between dq's sign and each history entry's sign.
      s->b[i] = static_cast<std::int16_t>(s->b[i] - (s->b[i] >> (code_size == 5 ? 9 : 8)));
      if (dq & 0x7FFF) {
        if ((dq ^ s->dq[i]) >= 0)
          s->b[i] = static_cast<std::int16_t>(s->b[i] + 128);
        else
          s->b[i] = static_cast<std::int16_t>(s->b[i] - 128);
      }
    }
  }

  for (int i = 5; i > 0; --i) s->dq[i] = s->dq[i - 1];
  // A zero magnitude stores the float zero 0x20, or 0xFC20 (0x20 - 0x400) for negative zero.
  if (mag == 0) {
    s->dq[0] = static_cast<std::int16_t>(dq >= 0 ? 0x20 : 0xFC20);
  } else {
    const int exp = quan(mag, power2.data(), 15);
    const int value = (exp << 6) + ((mag << 6) >> exp);
    s->dq[0] = static_cast<std::int16_t>(dq >= 0 ? value : value - 0x400);
  }

  s->sr[1] = s->sr[0];
  if (sr == 0) {
    s->sr[0] = 0x20;
  } else if (sr > 0) {
    const int exp = quan(sr, power2.data(), 15);
    s->sr[0] = static_cast<std::int16_t>((exp << 6) + ((sr << 6) >> exp));
  } else if (sr > -32768) {
    mag = static_cast<std::int16_t>(-sr);
    const int exp = quan(mag, power2.data(), 15);
    s->sr[0] = static_cast<std::int16_t>((exp << 6) + ((mag << 6) >> exp) - 0x400);
  } else {
    // -32768 cannot be negated within 16 bits, so it is stored as negative zero.
    s->sr[0] = static_cast<std::int16_t>(0xFC20);
  }

  s->pk[1] = s->pk[0];
  s->pk[0] = static_cast<std::int16_t>(pk0);

  // Tone detector.
  s->td = (!tr && a2p < -11776) ? 1 : 0;

  // Adaptation speed control.
  s->dms = static_cast<std::int16_t>(s->dms + ((fi - s->dms) >> 5));
  // dms follows fi with weight 1/32 and dml follows 4 * fi with weight 1/128, so dms << 2 and dml
  // are on the same scale.
  s->dml = static_cast<std::int16_t>(s->dml + (((fi << 2) - s->dml) >> 7));
  // td was set just above, after tr used its previous value, so a tone seen on one sample allows a
  // transition on the next. ap is forced to 256 on a transition. It moves 1/16 of the way toward
  // 0x200 when the step is small, a tone is present, or the two fi averages differ; otherwise it
  // decays toward 0.
  if (tr)
    s->ap = 256;
  else if (y < 1536 || s->td == 1 || std::abs((s->dms << 2) - s->dml) >= (s->dml >> 3))
    s->ap = static_cast<std::int16_t>(s->ap + ((0x200 - s->ap) >> 4));
  else
    s->ap = static_cast<std::int16_t>(s->ap + ((-s->ap) >> 4));
}

int tandem_adjust_alaw(int sr, int se, int y, int i, int sign, const std::int16_t* qtab) {
  // Negative zero from reconstruction is treated as -1, so it stays on the negative side.
  if (sr <= -32768) sr = -1;
  const std::uint8_t sp = linear2alaw(static_cast<std::int16_t>((sr >> 1) << 3));
  const auto dx = static_cast<std::int16_t>((alaw2linear(sp) >> 2) - se);
  // sign - 1 equals each rate's quantizer table size (1, 3, 7 or 15), so this re-quantizes with
  // the caller's table.
  const int id = quantize(dx, y, qtab, sign - 1);
  // If re-quantizing the chosen code reproduces i, it is kept. Otherwise the code moves one level
  // toward i, working in raw A-law order (XOR 0x55) so that +1 and -1 are adjacent levels; the end
  // codes stay where they are.
  if (id == i) return sp;
  const int im = i ^ sign;
  const int imx = id ^ sign;
  if (imx > im) {
    if (sp & 0x80) return sp == 0xD5 ? 0x55 : ((sp ^ 0x55) - 1) ^ 0x55;
    return sp == 0x2A ? 0x2A : ((sp ^ 0x55) + 1) ^ 0x55;
  }
  if (sp & 0x80) return sp == 0xAA ? 0xAA : ((sp ^ 0x55) + 1) ^ 0x55;
  return sp == 0x55 ? 0xD5 : ((sp ^ 0x55) - 1) ^ 0x55;
}

int tandem_adjust_ulaw(int sr, int se, int y, int i, int sign, const std::int16_t* qtab) {
  // Negative zero becomes 0. Raw u-law codes are adjacent levels, so the steps below are direct
  // ±1, except at the ends: the outer codes stay, and the codes next to zero cross to the other
  // sign.
  if (sr <= -32768) sr = 0;
  const std::uint8_t sp = linear2ulaw(static_cast<std::int16_t>(sr << 2));
  const auto dx = static_cast<std::int16_t>((ulaw2linear(sp) >> 2) - se);
  const int id = quantize(dx, y, qtab, sign - 1);
  if (id == i) return sp;
  const int im = i ^ sign;
  const int imx = id ^ sign;
  if (imx > im) {
    if (sp & 0x80) return sp == 0xFF ? 0x7E : sp + 1;
    return sp == 0 ? 0 : sp - 1;
  }
  if (sp & 0x80) return sp == 0x80 ? 0x80 : sp - 1;
  return sp == 0x7F ? 0xFE : sp + 1;
}

}  // namespace norvale::media
