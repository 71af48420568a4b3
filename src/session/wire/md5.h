#pragma once
// MD5 (RFC 1321) and the digest helpers the device session signs with.

#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct MD5Context {
  uint32_t state[4];
  uint32_t count[2];  // bits, low word first
  unsigned char buffer[64];
} MD5Context;

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const unsigned char* input, unsigned int length);
void MD5Final(unsigned char digest[16], MD5Context* context);

// -1 when data or out is null; else the digest of the data in out, 0.
int UTI_md5(const unsigned char* data, unsigned int length, unsigned char out[16]);
void MD5String(const unsigned char* data, unsigned int length, unsigned char out[16]);
// 0 when the file cannot be read; else 32 lower-case hex digits and a NUL in out, 1.
int MD5File(const char* path, char out[33]);
}
