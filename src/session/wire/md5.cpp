/*
 * Computes MD5 digests. MD5Init sets the state, MD5Update buffers input and hashes each full
 * 64-byte block through transform, and MD5Final pads, appends the bit count and writes the 16-byte
 * digest. MD5String runs the three over one buffer, UTI_md5 adds null checks, and MD5File feeds a
 * file in 16 KiB reads and prints the digest as lower-case hex. MD5Final clears the context, so it
 * must be initialised again before reuse.
 */
#include "session/wire/md5.h"

#include <cstdio>
#include <cstring>

namespace {

// Every shift in kShift lies between 4 and 23, so 32 - n never reaches 32 and both shifts stay
// defined.
constexpr uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-round shift amounts and the sine-derived constants of the RFC.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t m[16];
  // The block is read as sixteen little-endian words, whatever the host byte order.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
           uint32_t(block[4 * i + 3]) << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Each group of 16 steps uses its own mixing function and message-word order, then rotates the
  // four working registers one place.
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const uint32_t next = b + rotl(a + f + kSine[i] + m[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

extern "C" {

void MD5Init(MD5Context* ctx) {
  ctx->count[0] = ctx->count[1] = 0;
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
}

void MD5Update(MD5Context* ctx, const unsigned char* input, unsigned int length) {
  // index is the number of bytes already buffered, taken from the bit count modulo 512.
  unsigned int index = (ctx->count[0] >> 3) & 0x3F;
  const uint32_t bits = length << 3;
  // The unsigned wrap of the low word carries into the high word, and length >> 29 adds the bits
  // of length * 8 that do not fit in 32 bits.
  if ((ctx->count[0] += bits) < bits) ctx->count[1]++;
  ctx->count[1] += length >> 29;
  const unsigned int partLen = 64 - index;
  unsigned int i = 0;
  // Example: with 10 bytes buffered and a length of 100, 54 bytes complete the buffer, the loop
  // finds no further full block, and the last 46 bytes are buffered.
  if (length >= partLen) {
    std::memcpy(&ctx->buffer[index], input, partLen);
    transform(ctx->state, ctx->buffer);
    for (i = partLen; i + 63 < length; i += 64) transform(ctx->state, &input[i]);
    index = 0;
  }
  if (length > i) std::memcpy(&ctx->buffer[index], &input[i], length - i);
}

void MD5Final(unsigned char digest[16], MD5Context* ctx) {
  unsigned char bits[8];
  // The length is captured before padding because the padding calls update count.
  for (int i = 0; i < 8; ++i) bits[i] = static_cast<unsigned char>(ctx->count[i / 4] >> (8 * (i % 4)));
  const unsigned int index = (ctx->count[0] >> 3) & 0x3f;
  // Padding brings the byte count to 56 modulo 64: index 10 needs 46 bytes and index 60 needs 60,
  // so the 8 length bytes then end a block.
  const unsigned int padLen = index < 56 ? 56 - index : 120 - index;
  static const unsigned char kPadding[64] = {0x80};
  MD5Update(ctx, kPadding, padLen);
  MD5Update(ctx, bits, 8);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(ctx->state[i / 4] >> (8 * (i % 4)));
  std::memset(ctx, 0, sizeof *ctx);
}

void MD5String(const unsigned char* data, unsigned int length, unsigned char out[16]) {
  MD5Context ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, data, length);
  MD5Final(out, &ctx);
}

int UTI_md5(const unsigned char* data, unsigned int length, unsigned char out[16]) {
  if (!data || !out) return -1;
  MD5String(data, length, out);
  return 0;
}

int MD5File(const char* path, char out[33]) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  MD5Context ctx;
  MD5Init(&ctx);
  unsigned char buf[16384];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) MD5Update(&ctx, buf, static_cast<unsigned int>(n));
  std::fclose(f);
  unsigned char digest[16];
  MD5Final(digest, &ctx);
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  out[32] = '\0';
  return 1;
}

}  // extern "C"
