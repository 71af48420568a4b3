/*
 * Exposes the codec library as C functions over an opaque handle that is really an
 * AudioManagerTool. Each call checks its pointers, casts the handle back and forwards to the
 * tool's encode or decode. SEAudio_Decode2 can also write an ADTS head in front of a raw AAC
 * frame, inside the caller's buffer, before decoding it.
 */
#include "media/audio/se_audio.h"

#include <cstdio>
#include <new>

#include "media/audio/adts.h"
#include "media/audio/audio_manager_tool.h"

using norvale::media::AudioManagerTool;

namespace {

// One byte per version component, most significant first: the shifts in SEAudio_GetSdkVer print it
// as 1.0.0.8.
constexpr int32_t kVersion = 0x1000008;

AudioManagerTool* tool(void* handle) { return static_cast<AudioManagerTool*>(handle); }

}  // namespace

extern "C" {

int32_t SEAudio_GetSdkVer(char* buffer, int32_t length) {
  // A null or short buffer gets no text, but the version number is still returned.
  if (buffer && length > 220)
    std::snprintf(
        buffer, static_cast<std::size_t>(length),
        "Audio codec lib.ver:%d.%d.%d.%d;bulid:%s;fingerprint:PDMWTR7KAFNEQS3HCYZUOJ9BWDKRMEGT4SAVNPQHFYCW",
        (kVersion >> 24) & 0xFF, (kVersion >> 16) & 0xFF, (kVersion >> 8) & 0xFF, kVersion & 0xFF,
        "2019-09-07");
  return kVersion;
}

int32_t SEAudio_Create(int32_t type, void** handle) {
  // Only the low byte selects the codec, so a type of 0x104 creates type 4 (AAC).
  const auto t = static_cast<uint8_t>(type & 0xFF);
  if (t < SEAUDIO_IMA_ADPCM || t > SEAUDIO_AAC || !handle) return 0;
  // The nothrow form makes an allocation failure return 0 instead of throwing across the C
  // boundary.
  auto* created = new (std::nothrow) AudioManagerTool(t);
  if (!created) return 0;
  *handle = created;
  return 1;
}

int32_t SEAudio_Destroy(void** handle) {
  if (handle && *handle) delete tool(*handle);
  return 0;
}

int32_t SEAudio_Encode(void* handle, const uint8_t* pcm, uint32_t pcm_length, uint8_t* out,
                       uint32_t* out_length) {
  if (!handle || !pcm || !out) return 0;
  return tool(handle)->Audio_encode(pcm, pcm_length, out, out_length);
}

int32_t SEAudio_Decode(void* handle, const uint8_t* in, uint32_t in_length, uint8_t* pcm,
                       uint32_t* pcm_length) {
  if (!handle || !in || !pcm) return 0;
  return tool(handle)->Audio_decode(in, in_length, pcm, pcm_length);
}

int32_t SEAudio_Decode2(void* handle, uint8_t head_flag, int32_t sample_rate, uint8_t* in, uint32_t in_offset,
                        uint32_t length, uint8_t* pcm, uint32_t pcm_offset, uint32_t* pcm_length) {
  if (!handle || !in || !pcm) return 0;
  AudioManagerTool* t = tool(handle);
  uint8_t* data = in + in_offset;
  uint8_t* out = pcm + pcm_offset;
  if (head_flag != 0) return t->Audio_decode(data, length, out, pcm_length);
  // The tool maps the rate to an ADTS sampling index; a negative index means the rate has none.
  const int index = t->adts_index_for(sample_rate);
  if (index < 0) return SEAUDIO_ERR_SAMPLE_RATE;
  // Subtracting the head size from the limit, rather than adding it to length, keeps the check
  // from overflowing uint32.
  if (length > static_cast<uint32_t>(norvale::media::kAdtsMaxFrameLength) - norvale::media::kAdtsHeadSize) {
    // No head can carry it, and the decoder could never hold it.
    if (pcm_length) *pcm_length = 0;
    return SEAUDIO_ERR_AAC_INPUT_FULL;
  }
  // The head fills the kAdtsHeadSize bytes at data, just before the raw frame, and its frame
  // length counts the head itself.
  norvale::media::seaudio::assembleAACHead(data, index,
                                           static_cast<int>(length + norvale::media::kAdtsHeadSize));
  return t->Audio_decode(data, length + static_cast<uint32_t>(norvale::media::kAdtsHeadSize), out,
                         pcm_length);
}

}  // extern "C"
