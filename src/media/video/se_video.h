#pragma once
// Video codec library: H.264 and H.265 access units to tight I420 pictures,
// and I420 to packed RGB24 and RGB565.
//
// Handles are opaque, created by SEVideo_Create and released by
// SEVideo_Destroy; a handle is used by one thread at a time, handles are
// independent. The converters that take no handle may be called from any
// thread. Results: see each function; negatives are failures. Nothing prints.
//
// I420 layout: width*height bytes of Y, then (width/2)*(height/2) bytes of
// U, then the same of V, rows packed back to back.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Decoder type codes.
#define SEVIDEO_TYPE_H264 1
#define SEVIDEO_TYPE_H265 2

// Failures.
#define SEVIDEO_ERR_OUTPUT_TOO_SMALL -1  // the RGB output is smaller than the picture
#define SEVIDEO_ERR_NO_PICTURE -3        // no picture came out of this call
#define SEVIDEO_ERR_DOES_NOT_FIT -4      // the picture does not fit the output
// SEVideo_YUV420toJPG only.
#define SEVIDEO_ERR_JPEG_NO_MEMORY -1
#define SEVIDEO_ERR_JPEG_BAD_ARGUMENT -3

// Writes the version text into buffer when it is given and length > 220;
// returns the version 0x1000600 (1.0.6.0) either way.
int SEVideo_GetSdkVer(char* buffer, int length);

// Creates a decoder of `type` (1 or 2) into *handle and returns 1; returns 0
// for any other type, leaving *handle untouched. A decoder FFmpeg cannot
// provide still gives a handle, which then never yields a picture.
int SEVideo_Create(uint8_t type, void** handle);

// Releases *handle and sets it to NULL; does nothing when either is NULL.
int SEVideo_Destroy(void** handle);

// There is no video encoder: returns 0 and writes nothing.
int SEVideo_Encode(void* handle, const uint8_t* input, uint64_t input_length, uint8_t* output,
                   uint64_t* output_length);

// Decodes one Annex B access unit at input + input_offset. *output_length
// gives the room at output + output_offset. Returns:
//   1   a picture was written as tight I420; *output_length is set to its
//       size, *width and *height (each optional) to its size in pixels;
//   0   handle, input, output or output_length missing, or a bad handle type;
//   SEVIDEO_ERR_NO_PICTURE (-3): no picture came out of this call (outputs
//       unchanged);
//   SEVIDEO_ERR_DOES_NOT_FIT (-4): nothing written, *output_length set to
//       the size needed and *width and *height to the picture's size.
int SEVideo_Decode2YUV(void* handle, const uint8_t* input, int32_t input_offset, uint64_t input_length,
                       uint8_t* output, int32_t output_offset, uint64_t* output_length, int32_t* width,
                       int32_t* height);

// Decodes one access unit to RGB565 (width*height*2 bytes). Returns 1, 0
// (missing argument or bad type), SEVIDEO_ERR_NO_PICTURE or
// SEVIDEO_ERR_OUTPUT_TOO_SMALL (output smaller than width*height*2;
// *output_length unchanged).
int SEVideo_Decode2RGB565(void* handle, const uint8_t* input, uint64_t input_length, uint8_t* output,
                          uint64_t* output_length, int32_t* width, int32_t* height);

// Converts a tight I420 picture to RGB565 with the handle's tables. Returns
// 1, or 0 when an argument is missing, width or height is not positive, or
// *output_length < width*height*2 (then left unchanged).
int SEVideo_YUV420toRGB565(void* handle, const uint8_t* input, uint8_t* output, uint32_t* output_length,
                           int32_t width, int32_t height);

// Converts a tight I420 picture to packed RGB24 (R, G, B; BT.601 limited
// range). Returns 1; 0 when an argument is missing, width or height is not
// positive, or input_length is shorter than the I420 picture;
// SEVIDEO_ERR_OUTPUT_TOO_SMALL when *output_length < width*height*3, after
// setting *output_length to 0.
int SEVideo_YUV420toRGB24(const uint8_t* input, uint64_t input_length, uint8_t* output,
                          uint64_t* output_length, int32_t width, int32_t height);

// Encodes a tight I420 picture as a baseline JPEG at quality 75. *output_length
// gives the room in output and receives the JPEG's length. Returns 0;
// SEVIDEO_ERR_JPEG_BAD_ARGUMENT when input, output or output_length is
// missing, input_length is shorter than the I420 picture, or a side is below
// 2; SEVIDEO_ERR_DOES_NOT_FIT when width*height*1.5 exceeds *output_length
// or the coded picture does not fit; SEVIDEO_ERR_JPEG_NO_MEMORY when the
// encoder's memory cannot be had.
int SEVideo_YUV420toJPG(const uint8_t* input, uint64_t input_length, uint8_t* output, uint64_t* output_length,
                        int32_t width, int32_t height);

#ifdef __cplusplus
}
#endif
