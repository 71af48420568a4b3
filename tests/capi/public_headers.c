/* Every public flat interface, included together and called from C: the
 * headers compile as C, the functions link with C names, and the named
 * codes are the values the libraries answer. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "media/audio/se_audio.h"
#include "media/mp4/se_mp4.h"
#include "media/video/se_video.h"
#include "p2p/PPPP_API.h"
#include "p2p/SE_API.h"
#include "session/app/APP_API.h"

static int failures = 0;

/* Widens each answer to long so one signature serves every interface; a mismatch prints what came
   back and what was wanted and is counted, but never stops the run, so later groups still report. */
static void expect(long got, long want, const char* what) {
  if (got == want) return;
  printf("FAIL %s: %ld, expected %ld\n", what, got, want);
  ++failures;
}

/* Peer-to-peer and session checks that need no network: version numbers, teardown before setup,
   and argument checks that refuse missing ids or records. */
static void p2p(void) {
  st_PPPP_NetStatus net;
  st_SE_SessionInfo info;
  expect(PPPP_GetAPIVersion(), 0x03000900, "PPPP_GetAPIVersion");
  /* Tearing down before any initialise must answer the not-initialized code rather than zero. */
  expect(PPPP_DeInitialize(), ERROR_PPPP_NOT_INITIALIZED, "PPPP_DeInitialize before PPPP_Initialize");
  /* This combination of arguments must be refused with the invalid-parameter code. */
  expect(PPPP_NetworkDetectByServer(&net, 0, "p=a;"), ERROR_PPPP_INVALID_PARAMETER,
         "PPPP_NetworkDetectByServer");
  expect(SE_GetAPIVersion(), 0x03000900, "SE_GetAPIVersion");
  expect(SE_SetServInfo(NULL, "x", 0), ERROR_PPPP_INVALID_PARAMETER, "SE_SetServInfo without an id");
  expect(SE_CheckSessionInfo(0, NULL), ERROR_PPPP_INVALID_PARAMETER, "SE_CheckSessionInfo without a record");
  memset(&info, 0, sizeof info);
  /* Closing a negative handle answers 0, so closing a session that never opened is not reported as
     an error. */
  expect(SE_Close(-1), 0, "SE_Close of no session");
}

/* Every call before APP_init, APP_init itself without settings included, answers the
   not-initialized code. */
static void session(void) {
  uint8_t payload[4] = {0};
  expect(APP_disconnect("CAM"), APP_ERR_NOT_INIT, "APP_disconnect before APP_init");
  /* The payload is real, yet the call must be refused before anything is sent. */
  expect(APP_send("CAM", NULL, 260, payload, 4, 127), APP_ERR_NOT_INIT, "APP_send before APP_init");
  expect(APP_init(NULL), APP_ERR_NOT_INIT, "APP_init without settings");
}

static void audio(void) {
  void* codec = NULL;
  uint8_t in[64] = {0};
  uint8_t pcm[64];
  /* Decoding 64 input bytes at two PCM bytes each needs 128 bytes; a capacity of 16 is far short,
     so the capacity error must come back. */
  uint32_t pcm_length = 16; /* G.711 gives two PCM bytes per byte */
  /* Creation answers 1 on success here, unlike SEMP4_Create and SEMP4Read_Create, which answer 0. */
  expect(SEAudio_Create(SEAUDIO_G711A, &codec), 1, "SEAudio_Create G.711");
  expect(SEAudio_Decode(codec, in, 64, pcm, &pcm_length), SEAUDIO_ERR_PCM_CAPACITY,
         "SEAudio_Decode past capacity");
  /* Destroy takes the handle's address; the handle is cleared before it is reused for the AAC
     codec. */
  SEAudio_Destroy(&codec);
  codec = NULL;
  expect(SEAudio_Create(SEAUDIO_AAC, &codec), 1, "SEAudio_Create AAC");
  /* The whole 64-byte buffer is offered so that only the sample rate can fail. */
  pcm_length = sizeof pcm;
  /* 12345 Hz matches no entry of the ADTS sampling-frequency table, so no ADTS header can be built
     and the sample-rate code is answered. */
  expect(SEAudio_Decode2(codec, 0, 12345, in, 0, 8, pcm, 0, &pcm_length), SEAUDIO_ERR_SAMPLE_RATE,
         "SEAudio_Decode2 at a rate without an ADTS index");
  SEAudio_Destroy(&codec);
}

static void video(void) {
  void* decoder = NULL;
  uint8_t junk[32];
  /* A 16x16 YUV 4:2:0 picture: 256 luma bytes plus two 64-byte chroma planes, 384 bytes in all;
     static, so it starts zeroed. */
  static uint8_t picture[16 * 16 * 3 / 2];
  uint8_t out[64];
  uint64_t out_length = sizeof out;
  /* A repeated 0x55 holds no 00 00 01 start code, so the decoder finds no picture in it. */
  memset(junk, 0x55, sizeof junk);
  expect(SEVideo_Create(SEVIDEO_TYPE_H264, &decoder), 1, "SEVideo_Create");
  expect(SEVideo_Decode2YUV(decoder, junk, 0, sizeof junk, out, 0, &out_length, NULL, NULL),
         SEVIDEO_ERR_NO_PICTURE, "SEVideo_Decode2YUV of no picture");
  SEVideo_Destroy(&decoder);
  /* Each conversion may write back into out_length, so it is reset before every check. */
  out_length = sizeof out;
  /* RGB24 for 16x16 needs 16*16*3 = 768 bytes, far more than the 64 offered. */
  expect(SEVideo_YUV420toRGB24(picture, sizeof picture, out, &out_length, 16, 16),
         SEVIDEO_ERR_OUTPUT_TOO_SMALL, "SEVideo_YUV420toRGB24 into a small output");
  out_length = sizeof out;
  expect(SEVideo_YUV420toJPG(NULL, 0, out, &out_length, 16, 16), SEVIDEO_ERR_JPEG_BAD_ARGUMENT,
         "SEVideo_YUV420toJPG without a picture");
  /* Only 8 bytes are offered, which the encoded picture must exceed. */
  out_length = 8;
  expect(SEVideo_YUV420toJPG(picture, sizeof picture, out, &out_length, 16, 16), SEVIDEO_ERR_DOES_NOT_FIT,
         "SEVideo_YUV420toJPG into a small output");
}

static void mp4(void) {
  void* writer = NULL;
  int rate_index = -1;
  uint8_t frame[8] = {0, 0, 0, 1, 0x65, 0, 0, 0};
  uint8_t out[32];
  /* With no writer handle, the handle check answers before any argument is looked at. */
  expect(SEMP4_OpenMp4File(NULL, "x.mp4", 0, 0, 2, 0, 0, 0, 0), SEMP4_ERR_NO_HANDLE,
         "SEMP4_OpenMp4File without a writer");
  expect(SEMP4_Create(&writer), 0, "SEMP4_Create");
  expect(SEMP4_OpenMp4File(writer, NULL, 0, 0, 2, 0, 0, 0, 0), SEMP4_ERR_BAD_ARGUMENT,
         "SEMP4_OpenMp4File without a path");
  /* Video type and audio type are checked separately: 260 is refused as a video type, 300 as an
     audio type. */
  expect(SEMP4_OpenMp4File(writer, "x.mp4", 0, 0, 260, 0, 0, 0, 0), SEMP4_ERR_VIDEO_TYPE, "video type 260");
  expect(SEMP4_OpenMp4File(writer, "x.mp4", 0, 0, 2, 8000, 1, 300, 0), SEMP4_ERR_AUDIO_TYPE,
         "audio type 300");
  /* An open whose AAC rate has no ADTS index still succeeds; per its label the audio is left out
     rather than failing the open. */
  expect(SEMP4_OpenMp4File(writer, "x.mp4", 0, 0, 2, 12345, 1, 259, 0), 0, "AAC at 12345 Hz, left out");
  /* Closing with no frames written still answers 0. */
  expect(SEMP4_CloseMp4File(writer), 0, "SEMP4_CloseMp4File before any frame");
  /* After the close the writer is not open, so a video frame is refused; audio answers its own
     code, nothing prepared. */
  expect(SEMP4_AddVideoFrame(writer, frame, 0, sizeof frame, 0, 1), SEMP4_ERR_NOT_OPEN,
         "a frame before open");
  expect(SEMP4_AddAudioFrame(writer, frame, 0, sizeof frame, 0), SEMP4_ERR_NOTHING_PREPARED,
         "audio before open");
  /* The bytes are a start code followed by NAL header 0x65, whose type 5 is an IDR slice, not an
     SPS (type 7), so no width and height can be read. */
  expect(SEMP4_PreGetWHFromIFrame(frame, sizeof frame, NULL, 0), SEMP4_ERR_NOT_SPS, "size from a slice");
  /* A null pointer for the rate index is refused with its own code, ahead of the rate lookup. */
  expect(SEMP4_AppendAACHead(NULL, out, 8000, frame, 0, 4), SEMP4_ERR_NO_RATE_INDEX,
         "AAC head without an index");
  expect(SEMP4_AppendAACHead(&rate_index, out, 12345, frame, 0, 4), SEMP4_ERR_RATE_WITHOUT_INDEX,
         "AAC head at 12345 Hz");
  /* Destroy takes the handle's address and must set it to NULL, which the next check reads. */
  expect(SEMP4_Destroy(&writer), 0, "SEMP4_Destroy");
  expect(writer == NULL, 1, "SEMP4_Destroy clears the handle");
}

/* Frame callback RTSP_Create requires; no open succeeds in this test, so only its signature
   matters. */
static int on_rtsp_frame(unsigned char* frame, unsigned int length, void* user) {
  (void)frame;
  (void)length;
  (void)user;
  return 0;
}

static void mp4_read(void) {
  void* reader = NULL;
  void* client = NULL;
  MP4ReadInfo info;
  /* Sized exactly SEMP4_FRAME_BUFFER_SIZE, the smallest length the reader accepts, as the next two
     checks show. */
  static uint8_t buffer[SEMP4_FRAME_BUFFER_SIZE];
  char text[8];
  expect(SEMP4Read_Create(&reader), 0, "SEMP4Read_Create");
  expect(SEMP4Read_OpenMp4File(reader, NULL, &info), SEMP4READ_ERR_NO_PATH,
         "SEMP4Read_OpenMp4File without a path");
  expect(SEMP4Read_OpenMp4File(reader, "/nonexistent/x.mp4", &info), SEMP4READ_ERR_OPEN,
         "a file that is not there");
  /* The size check comes before the open-state check: one byte short fails on size even though
     nothing is open. */
  expect(SEMP4Read_ReadOneFrame(reader, buffer, SEMP4_FRAME_BUFFER_SIZE - 1), SEMP4READ_ERR_BUFFER,
         "a buffer one byte short");
  expect(SEMP4Read_ReadOneFrame(reader, buffer, SEMP4_FRAME_BUFFER_SIZE), SEMP4READ_ERR_NOT_OPEN,
         "a read before open");
  expect(SEMP4Read_Destroy(&reader), 0, "SEMP4Read_Destroy");
  expect(reader == NULL, 1, "SEMP4Read_Destroy clears the handle");

  expect(RTSP_Create(&client, on_rtsp_frame, NULL), 0, "RTSP_Create");
  expect(RTSP_OpenUrl(client, NULL, NULL), RTSP_ERR_NO_URL, "RTSP_OpenUrl without a URL");
  /* Port 1 on loopback is expected to have no listener, so the open must fail. */
  expect(RTSP_OpenUrl(client, "rtsp://127.0.0.1:1/live", NULL), RTSP_ERR_OPEN,
         "RTSP_OpenUrl where nothing listens");
  expect(RTSP_Destroy(&client), 0, "RTSP_Destroy");

  expect(TS2MP4(NULL, 0, 0, 0, 0, "x.mp4", 0), TS2MP4_ERR_ARGUMENT, "TS2MP4 without files");
  /* Detection in a missing file answers 0 rather than an error code. */
  expect(TS2MP4_detectVEnc("/nonexistent/x.ts"), 0, "detection in a file that is not there");
  /* The value 12345678 has eight characters and needs nine bytes with its terminator, but text
     holds eight, so the call answers 0 and leaves text empty. */
  expect(mp4pub_SscanfString("\"k\":\"12345678\"", "\"k\":", text, sizeof text), 0,
         "a text one byte too long");
  expect(text[0], 0, "the output left empty");
}

/* Runs each group in order; exits 0 only when no expectation failed. */
int main(void) {
  p2p();
  session();
  audio();
  video();
  mp4();
  mp4_read();
  if (failures == 0) printf("public headers: every named code as answered\n");
  return failures == 0 ? 0 : 1;
}
