#pragma once
// The object behind an RTSP_ handle: pulls an RTSP stream over TCP on a
// reader thread of its own and hands each frame record to the callback.
// Open, close and URL replacement may come from any thread; they are
// serialised by the client's lock. Close waits for the reader thread, so the
// callback never runs after close returns.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/mp4/se_mp4.h"

struct AVFormatContext;
struct AVPacket;
struct AVDictionary;

namespace norvale::media {

class RTSP {
 public:
  RTSP(RTSP_FrameCallback callback, void* user);
  ~RTSP();
  RTSP(const RTSP&) = delete;
  RTSP& operator=(const RTSP&) = delete;

  int RTSP_OpenUrl(const char* url);
  int RTSP_CloseUrl();
  int RTSP_ResetUrl(const char* url);

  // FFmpeg's interrupt rule: a blocking open gives up 5 s after it started
  // while no stream is known; every blocking call gives up once closing.
  static int AvFormatOpenCallback(void* client);

  // The open waits this long for a server that says nothing.
  static constexpr int kOpenTimeoutMs = 5000;

 private:
  int open_input(const std::string& url);
  void DoReadStream();
  void deliver(int type, std::uint8_t kind, std::uint32_t time_ms, const std::uint8_t* head,
               std::size_t head_size, const std::uint8_t* data, std::size_t size);
  std::string url() const;

  RTSP_FrameCallback callback_;
  void* user_;
  std::mutex mutex_;  // open, close
  mutable std::mutex url_mutex_;
  std::string url_;
  std::thread reader_;
  std::atomic<bool> running_{false};
  std::atomic<bool> closing_{false};
  std::atomic<std::int64_t> open_started_ms_{0};
  AVFormatContext* input_ = nullptr;
  int video_index_ = -1;
  int audio_index_ = -1;
  int data_index_ = -1;
  std::vector<std::uint8_t> frame_;
  std::uint8_t last_kind_ = 0;
  std::uint32_t last_time_ms_ = 0;
};

}  // namespace norvale::media
