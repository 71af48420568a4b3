#pragma once
/* Audio codec library: IMA-ADPCM, G.726 (16 kbit/s), G.711 A-law and AAC
 * between 16-bit PCM and camera audio frames.
 *
 * Handles are opaque, created by SEAudio_Create and released by
 * SEAudio_Destroy. A handle holds one codec with its own encoder and decoder
 * state and belongs to one thread at a time; the library has no shared
 * state. PCM is signed 16-bit host-order mono; lengths are byte counts.
 *
 * Results: positive on success (1, or the input bytes consumed when decoding
 * G.726 and AAC); 0 for a missing handle, input or output, for an AAC encode
 * whose frame the codec held back, and for an AAC decode that consumed
 * nothing yet; a negative SEAUDIO_ERR_ code (below). Nothing raises or logs.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Codec types. */
#define SEAUDIO_IMA_ADPCM 1
#define SEAUDIO_G726 2
#define SEAUDIO_G711A 3
#define SEAUDIO_AAC 4

/* Failures. */
/* AAC: encode without out_length, with a block over 2048 bytes or refused by
 * the encoder; a decoder that could not start. */
#define SEAUDIO_ERR_AAC -1
/* AAC decode: pending plus new bytes exceed 1088 (pending dropped). */
#define SEAUDIO_ERR_AAC_INPUT_FULL -2
/* AAC decode: the sample converter did not start, or no memory for samples. */
#define SEAUDIO_ERR_CONVERTER -5
/* AAC decode: sample conversion failed. */
#define SEAUDIO_ERR_CONVERSION -6
/* Decode: the PCM would exceed the capacity given in *pcm_length. */
#define SEAUDIO_ERR_PCM_CAPACITY -7
/* SEAudio_Decode2: a sample rate without an ADTS sampling index. */
#define SEAUDIO_ERR_SAMPLE_RATE -10

/* Writes the version text when buffer is given and length > 220; returns the
 * version packed one byte per component, major first (0x1000008). */
int32_t SEAudio_GetSdkVer(char* buffer, int32_t length);

/* Creates a codec of the low byte of `type` (1 to 4) into *handle and returns
 * 1; any other type returns 0 and leaves *handle untouched. */
int32_t SEAudio_Create(int32_t type, void** handle);

/* Releases *handle with all it holds; a null *handle is ignored. The variable
 * is not cleared. Returns 0. */
int32_t SEAudio_Destroy(void** handle);

/* Encodes one PCM block into `out` and stores the encoded bytes in
 * *out_length. Room needed in `out`: (samples + 1) / 2 bytes for IMA-ADPCM,
 * 4 per 16 samples for G.726, one per sample for G.711, 1031 for AAC (which
 * encodes at most one frame per call and buffers the rest). */
int32_t SEAudio_Encode(void* handle, const uint8_t* pcm, uint32_t pcm_length, uint8_t* out,
                       uint32_t* out_length);

/* Decodes into `pcm`; *pcm_length is the capacity of `pcm` on entry and the
 * PCM bytes written on return. Every type honours the capacity (-7 when
 * exceeded). PCM per input byte: 4 (IMA-ADPCM), 8 (G.726), 2 (G.711). */
int32_t SEAudio_Decode(void* handle, const uint8_t* in, uint32_t in_length, uint8_t* pcm,
                       uint32_t* pcm_length);

/* With head_flag 0, the raw AAC frame of `length` bytes lies at
 * in + in_offset + 7 and the 7 bytes before it receive an ADTS head for
 * `sample_rate` (looked up again whenever the rate changes); length + 7
 * bytes are then decoded. With any other flag, `length` bytes at
 * in + in_offset are decoded unchanged. PCM goes to pcm + pcm_offset. */
int32_t SEAudio_Decode2(void* handle, uint8_t head_flag, int32_t sample_rate, uint8_t* in, uint32_t in_offset,
                        uint32_t length, uint8_t* pcm, uint32_t pcm_offset, uint32_t* pcm_length);

#ifdef __cplusplus
}
#endif
