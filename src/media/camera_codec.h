#pragma once
// The camera's codec numbers: the codec field of a frame head, and the video
// and audio types the MP4 writer takes (which add MJPEG, IMA-ADPCM and G.726
// to the four a camera streams).
#include <cstdint>

namespace norvale::media {

enum CameraCodec : std::uint16_t {
  kAVCodecNone = 0,
  kAVCodecMJPEG = 1,
  kAVCodecH264 = 2,
  kAVCodecH265 = 3,
  kAVCodecIMAADPCM = 256,
  kAVCodecG726 = 257,
  kAVCodecG711A = 258,
  kAVCodecAAC = 259,
};

}  // namespace norvale::media
