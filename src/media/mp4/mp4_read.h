#pragma once
// The object behind an SEMP4Read_ handle: reads an MP4/QuickTime file back
// frame by frame through FFmpeg's demuxer. Used by one thread at a time;
// results are those of the matching SEMP4Read_ function.
#include <cstdint>
#include <string>
#include <vector>

#include "media/mp4/se_mp4.h"

struct AVFormatContext;
struct AVPacket;

namespace norvale::media {

class MP4Read {
 public:
  MP4Read() = default;
  ~MP4Read();
  MP4Read(const MP4Read&) = delete;
  MP4Read& operator=(const MP4Read&) = delete;

  int OpenMp4File(const char* path, MP4ReadInfo* info);
  int CloseMp4File();
  int SetBeginPos(int seconds);
  int ReadOneFrame(std::uint8_t* buffer, int size);

 private:
  int video_frame(std::uint8_t* buffer, std::size_t size);
  int audio_frame(std::uint8_t* buffer, std::size_t size);

  bool open_ = false;
  std::string path_;
  int video_index_ = -1;
  int audio_index_ = -1;
  int begin_pos_s_ = -1;
  AVFormatContext* input_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<std::uint8_t> payload_;
};

}  // namespace norvale::media
