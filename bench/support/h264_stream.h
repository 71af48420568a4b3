#pragma once
// A 1080p H.264 test stream made with the ffmpeg command-line tool, cut into
// access units: a new one starts at SPS/PPS/AUD/SEI after a picture or at a
// first slice (first_mb_in_slice 0). The folder goes with the object.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

#include "media/bitstream/nal_scan.h"

namespace norvale::bench {

struct H264Stream {
  explicit H264Stream(int frames) {
    char tmpl[] = "/tmp/bench_h264_XXXXXX";
    dir = mkdtemp(tmpl);
    const std::filesystem::path file = dir / "hd.h264";
    const std::string cmd =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
        std::to_string(frames) + " -pix_fmt yuv420p -c:v libx264 -preset veryfast -bf 0 -g 25 -f h264 '" +
        file.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "ffmpeg failed\n");
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes = all.size();
    std::size_t au_start = 0;
    bool picture = false, is_key = false;
    auto flush = [&](std::size_t end) {
      units.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(au_start),
                         all.begin() + static_cast<std::ptrdiff_t>(end));
      key.push_back(is_key);
      au_start = end;
      picture = is_key = false;
    };
    for (const auto& u : media::split_annexb(all)) {
      if (u.payload + 1 >= u.end) continue;
      const int t = media::h264_nal_type(all[u.payload]);
      const bool vcl = t >= 1 && t <= 5;
      if (picture && ((t >= 6 && t <= 9) || (vcl && (all[u.payload + 1] & 0x80)))) flush(u.start);
      picture = picture || vcl;
      is_key = is_key || t == 5;
    }
    if (au_start < all.size()) flush(all.size());
  }
  ~H264Stream() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  H264Stream(const H264Stream&) = delete;
  H264Stream& operator=(const H264Stream&) = delete;

  std::filesystem::path dir;
  std::vector<std::vector<std::uint8_t>> units;
  std::vector<bool> key;  // per unit: holds an IDR slice
  std::size_t bytes = 0;  // of the whole stream
};

}  // namespace norvale::bench
