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
// on this writer is finished first (never deleted). An audio format the
// file cannot describe (rate not positive, channels not 1 or 2, an AAC rate
// without a sampling index) gives a recording without an audio track.
// Returns 0; SEMP4_ERR_BAD_ARGUMENT path missing or width/height negative;
// SEMP4_ERR_VIDEO_TYPE video type outside 1..259; SEMP4_ERR_AUDIO_TYPE audio
// type above 0 that is not 256..259; another negative when FFmpeg refuses
// the settings (including the "rotate" metadata).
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
int SEMP4_AppendAACHead(int* rate_index, uint8_t* output, int sample_rate, const uint8_t* input,
                        int input_offset, int length);

// ---------------------------------------------------------------------------
// Reading back: MP4 files (SEMP4Read_) and RTSP streams (RTSP_) deliver
// frames as a 24-byte head followed by the payload, in the form a camera
// decoder takes (H.264 with start codes and, on key frames, the parameter
// sets in front; AAC with an ADTS head announcing the track's rate and
// channels):
//   byte 0  type (int32): video 1 MJPEG, 2 H.264, 0 other; audio 256
//           IMA-ADPCM, 257 G.726, 258 G.711 A-law, 259 AAC, 0 other;
//           512 a data-stream packet (RTSP only)
//   byte 4  kind (uint8): 0 video key frame, 1 other video frame, 2 audio,
//           14 AAC audio (payload with ADTS head)
//   byte 8  payload length (int32); byte 12 time stamp in ms (uint32);
//   bytes 16..23 zero; byte 24 the payload.
#define SEMP4_FRAME_HEAD_SIZE 24
// The frame buffer a reader needs and the RTSP client's usual frame size.
#define SEMP4_FRAME_BUFFER_SIZE 393216

typedef struct MP4ReadInfo {
  int32_t video_type;  // 1 MJPEG, 2 H.264, 0 other or none
  int32_t width;
  int32_t height;
  int32_t audio_type;  // 257 G.726, 258 G.711 A-law, 259 AAC, 0 other or none
  int32_t sample_rate;
  int32_t bits_per_sample;  // 16 with audio
  int32_t channels;
  int32_t duration_s;
  int64_t file_size;
} MP4ReadInfo;

// A reader handle is used by one thread at a time. Every call with a
// handle answers SEMP4_ERR_NO_HANDLE (-1) when it is NULL.
#define SEMP4READ_ERR_NO_PATH -1
#define SEMP4READ_ERR_OPEN -2
#define SEMP4READ_ERR_NO_STREAM -3
#define SEMP4READ_ERR_BUFFER -1
#define SEMP4READ_ERR_NOT_OPEN -2
#define SEMP4READ_ERR_END -3
#define SEMP4READ_ERR_PARAMETER_SETS -4
#define SEMP4READ_ERR_FRAME_TOO_LARGE -5

int SEMP4Read_Create(void** handle);
// Releases the reader (close first) and sets *handle to NULL.
int SEMP4Read_Destroy(void** handle);
// Opens the file, filling info when given. Returns 0; SEMP4READ_ERR_NO_PATH;
// SEMP4READ_ERR_OPEN when the file cannot be opened; SEMP4READ_ERR_NO_STREAM
// when it holds neither a video nor an audio stream.
int SEMP4Read_OpenMp4File(void* handle, const char* path, MP4ReadInfo* info);
int SEMP4Read_CloseMp4File(void* handle);
// The next read starts from the key frame at or before `seconds` (> 0).
int SEMP4Read_SetBeginPos(void* handle, int seconds);
// One frame record into buffer (an empty record for a packet of another
// stream). Returns 0; SEMP4READ_ERR_BUFFER when size < SEMP4_FRAME_BUFFER_SIZE;
// SEMP4READ_ERR_NOT_OPEN; SEMP4READ_ERR_END at the end or on a read error;
// SEMP4READ_ERR_PARAMETER_SETS for an H.264 key frame whose track has no
// usable SPS and PPS; SEMP4READ_ERR_FRAME_TOO_LARGE when the record would not
// fit the buffer (that frame is skipped).
int SEMP4Read_ReadOneFrame(void* handle, uint8_t* buffer, int size);

// RTSP over TCP on a thread of its own. The callback gets each frame record
// (head and payload) and 24 + payload length, on that thread; it is never
// called after RTSP_CloseUrl returns. Open, close and URL replacement may
// come from any thread.
typedef int (*RTSP_FrameCallback)(unsigned char* frame, unsigned int length, void* user);
#define RTSP_ERR_NO_URL -1
#define RTSP_ERR_OPEN -2

int RTSP_Create(void** handle, RTSP_FrameCallback callback, void* user);
// Closes the stream, releases the client and sets *handle to NULL.
int RTSP_Destroy(void** handle);
// Returns 0 when the stream is open and its reader runs; RTSP_ERR_NO_URL;
// RTSP_ERR_OPEN when the stream cannot be opened (a server that does not
// answer gives up after about 5 s). `unused` is not read.
int RTSP_OpenUrl(void* handle, const char* url, const char* unused);
int RTSP_CloseUrl(void* handle);
// The URL used by the next reconnection; RTSP_ERR_NO_URL when NULL.
int RTSP_ResetUrl(void* handle, const char* url);
int RTSP_GetSdkVer(char* buffer, int length);

// TS files to MP4. `ts_list` is comma-separated file names; the types,
// rate, channels and rotation are those of SEMP4_OpenMp4File, a video type
// of 0 or below asking for detection from the first file. Returns 0 (even
// when no frame was written); TS2MP4_ERR_ARGUMENT list or path missing or
// empty; TS2MP4_ERR_DETECT; TS2MP4_ERR_WRITER no writer; TS2MP4_ERR_OPEN the
// writer refuses the settings (as when detection found no key frame). One
// conversion runs in the caller's thread; conversions are independent.
#define TS2MP4_ERR_ARGUMENT -1
#define TS2MP4_ERR_WRITER -2
#define TS2MP4_ERR_OPEN -3
#define TS2MP4_ERR_DETECT -6
int TS2MP4(const char* ts_list, int video_type, int audio_type, int sample_rate, int channels,
           const char* mp4_path, int rotation);
// Video type of the first file's first key frame: 2 H.264, 3 H.265, 0 none.
int TS2MP4_detectVEnc(const char* ts_list);

// Service functions.
void mp4pub_Sleep(int ms);
// Wall-clock milliseconds (truncated to 32 bits).
uint32_t mp4pub_GetTickCount(void);
// Finds key followed by a double quote and copies the text up to the
// closing quote into output as terminated text. Returns 1 when the closing
// quote comes within 128 characters and the text fits output_size - 1
// bytes; otherwise 0. output is cleared first (when output_size > 0).
int mp4pub_SscanfString(const char* text, const char* key, char* output, int output_size);
// Finds key and reads the decimal number right after it; 1 when the key is
// found (output then 0 when no number follows), else 0.
int mp4pub_SscanfInt(const char* text, const char* key, int* output);
// Shuts a socket of 0 or above down both ways, closes it and sets it to -1.
void mp4pub_CloseSocket(int* socket);

#ifdef __cplusplus
}
#endif
