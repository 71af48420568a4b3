#pragma once
// MP4 writer: records encoded camera video (H.264, H.265, MJPEG) and audio
// (AAC, G.711 A-law, G.726, IMA-ADPCM) into an MP4 or QuickTime file without
// re-encoding; FFmpeg's "mp4" and "mov" muxers do the muxing.
//
// Handles are opaque, created by SEMP4_Create and released by SEMP4_Destroy.
// One handle may be used from several threads: every call takes the
// writer's lock. Every call with a handle returns -1 when the handle is
// NULL. Nothing prints.
//
// Container: "mp4" for H.264 video with AAC or no audio, "mov" otherwise.
// The file is created and its header written at the first video frame that
// carries parameter sets; the index (moov) is written at the end by close.
// Video times are in 1/90000 s, audio times in 1/rate s, both strictly
// increasing per track.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Video type codes: 1 MJPEG, 3 H.265, any other value from 2 to 259 H.264.
// Audio type codes: 0 or below none, 256 IMA-ADPCM, 257 G.726,
// 258 G.711 A-law, 259 AAC.

// Failures. The same value means different things to different calls; each
// call below says which names it answers.
#define SEMP4_ERR_NO_HANDLE -1  // every call with a handle, when it is NULL
// SEMP4_OpenMp4File
#define SEMP4_ERR_BAD_ARGUMENT -1
#define SEMP4_ERR_VIDEO_TYPE -2
#define SEMP4_ERR_AUDIO_TYPE -3
#define SEMP4_ERR_AUDIO_FORMAT -4
// SEMP4_AddVideoFrame (MJPEG recordings answer a file or header failure one
// lower: -1 and -2)
#define SEMP4_ERR_NO_PARAMETER_SETS -1
#define SEMP4_ERR_CREATE_FILE -2
#define SEMP4_ERR_WRITE_HEADER -3
#define SEMP4_ERR_NOT_OPEN -6
// SEMP4_AddAudioFrame and SEMP4_AddAudioFrame_ts
#define SEMP4_ERR_NOTHING_PREPARED -2
#define SEMP4_ERR_BEFORE_VIDEO -3
#define SEMP4_ERR_NO_HEADER -4
#define SEMP4_ERR_NO_AUDIO_TRACK -5
// SEMP4_CloseMp4File
#define SEMP4_ERR_CLOSE -2
// SEMP4_PreGetWHFromIFrame
#define SEMP4_ERR_NOT_SPS -2
#define SEMP4_ERR_SPS_UNREADABLE -3
// SEMP4_AppendAACHead
#define SEMP4_ERR_NO_RATE_INDEX -1
#define SEMP4_ERR_RATE_WITHOUT_INDEX -2
#define SEMP4_ERR_AAC_LENGTH -3

// Writes the version text into buffer when given and length > 220; returns
// 0x2000600 (2.0.6.0) either way.
int SEMP4_GetSdkVer(char* buffer, int length);
// Keeps up to 199 bytes of text (not used further); returns 0.
int SEMP4_Init(const char* text);
int SEMP4_Uninit(void);

// Width and height of the H.264 SPS that `bytes` begins with (start code
// included) into size[0] and size[1] when count >= 2. Returns 0,
// SEMP4_ERR_NOT_SPS when the bytes do not begin with an SPS,
// SEMP4_ERR_SPS_UNREADABLE when it cannot be read.
int SEMP4_PreGetWHFromIFrame(const uint8_t* bytes, int length, int* size, int count);

// Creates a writer into *handle; returns 0, or SEMP4_ERR_NO_HANDLE when
// handle is NULL or memory is short.
int SEMP4_Create(void** handle);
// Finishes an open recording (trailer written, or a file without header
// removed), releases the writer and sets *handle to NULL.
int SEMP4_Destroy(void** handle);

// Prepares a recording; the file is created later. A recording still open
// on this writer is finished first (never deleted). Returns 0;
// SEMP4_ERR_BAD_ARGUMENT path missing or width/height negative;
// SEMP4_ERR_VIDEO_TYPE video type outside 1..259; SEMP4_ERR_AUDIO_TYPE audio
// type above 0 that is not 256..259; SEMP4_ERR_AUDIO_FORMAT audio rate not
// positive, channels not 1 or 2, or an AAC rate without a sampling index;
// another negative when FFmpeg refuses the settings (including the "rotate"
// metadata).
int SEMP4_OpenMp4File(void* handle, const char* path, int width, int height, int video_type, int sample_rate,
                      int channels, int audio_type, int rotation);

// Adds one Annex B video frame (time stamp in ms of device time). key_flag
// 1 marks a key frame whose parameter sets are taken out of the sample
// (they live in the track's decoder configuration); 2 marks a key frame kept
// whole. Returns 0; SEMP4_ERR_NOT_OPEN; SEMP4_ERR_NO_PARAMETER_SETS no usable
// parameter sets yet (frame dropped, no file created); SEMP4_ERR_CREATE_FILE;
// SEMP4_ERR_WRITE_HEADER; or the muxer's negative error.
int SEMP4_AddVideoFrame(void* handle, const uint8_t* data, int offset, int length, uint32_t time_stamp_ms,
                        int key_flag);

// Adds one audio frame (AAC frames begin with an ADTS head, which is left
// out). Returns 0; SEMP4_ERR_NOTHING_PREPARED; SEMP4_ERR_BEFORE_VIDEO (older
// than the first video frame); SEMP4_ERR_NO_HEADER (header not yet written);
// SEMP4_ERR_NO_AUDIO_TRACK; SEMP4_ERR_NOT_OPEN; or the muxer's negative error
// (AVERROR_INVALIDDATA for an AAC frame without ADTS head).
int SEMP4_AddAudioFrame(void* handle, const uint8_t* data, int offset, int length, uint32_t time_stamp_ms);
// Variant for converted streams: times count from the first audio frame.
// Returns as SEMP4_AddAudioFrame, without SEMP4_ERR_BEFORE_VIDEO.
int SEMP4_AddAudioFrame_ts(void* handle, const uint8_t* data, int offset, int length, uint32_t time_stamp_ms);

// Finishes the recording. Returns 0, or SEMP4_ERR_CLOSE when closing the file fails.
int SEMP4_CloseMp4File(void* handle);

// Writes a 7-byte ADTS head (AAC LC, one channel) and `length` bytes from
// input + input_offset into output; returns length + 7. When *rate_index is
// negative it is looked up from sample_rate first. Returns
// SEMP4_ERR_NO_RATE_INDEX when rate_index is NULL,
// SEMP4_ERR_RATE_WITHOUT_INDEX when the rate has no index,
// SEMP4_ERR_AAC_LENGTH when length is negative or too long for a head, or
// input/output is missing.
int SEMP4_AppendAACHead(int* rate_index, uint8_t* output, int sample_rate, const uint8_t* input, int input_offset,
                        int length);

#ifdef __cplusplus
}
#endif
