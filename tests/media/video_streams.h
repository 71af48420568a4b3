#pragma once
// Test streams made at run time with the ffmpeg command-line tool, and the
// access-unit splitting a camera does before it sends frames.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "media/audio/adts.h"
#include "media/bitstream/nal_scan.h"
#include "support/temp_dir.h"

namespace norvale::media::test {

inline std::vector<std::uint8_t> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// Runs a command and returns its standard output.
inline std::string capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Streams are made once per build tree and shared by the test processes
// (ctest runs each test in its own), so an encode is paid only once.
inline const std::filesystem::path& stream_dir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = std::filesystem::path(NORVALE_BINARY_DIR) / "tests" / "media" / "streams";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// Encodes `frames` frames of a moving test picture into a raw Annex B file
// named `name` and returns its path. Written under a private name and
// renamed, so a concurrent test never reads half a file.
inline std::filesystem::path make_stream(const std::string& name, const std::string& size, int frames,
                                         const std::string& codec_args) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  const auto path = stream_dir() / name;
  if (std::filesystem::exists(path)) return path;
  const auto tmp = stream_dir() / (name + "." + std::to_string(::getpid()) + ".tmp");
  const std::string format = name.ends_with(".aac") ? "" : " -pix_fmt yuv420p";
  const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i " + size + " " +
                          (frames > 0 ? "-frames:v " + std::to_string(frames) + format : std::string()) +
                          " " + codec_args + " '" + tmp.string() + "'";
  EXPECT_EQ(run(cmd), 0) << cmd;
  std::filesystem::rename(tmp, path);
  return path;
}

inline std::filesystem::path make_video(const std::string& name, const std::string& size, int frames,
                                        const std::string& codec_args) {
  return make_stream(name, "testsrc2=size=" + size + ":rate=25", frames, codec_args);
}

// H.264, 320x240, key frame every 6, B-frames on.
inline std::filesystem::path h264_small() {
  return make_video("small.h264", "320x240", 14,
                    "-c:v libx264 -preset fast -bf 2 -g 6 -keyint_min 6 -sc_threshold 0 -f h264");
}
// H.264 without B-frames, as cameras send it.
inline std::filesystem::path h264_live() {
  return make_video("live.h264", "320x240", 14,
                    "-c:v libx264 -preset ultrafast -tune zerolatency -g 5 -f h264");
}
// The same picture size with other encoder settings (another SPS and PPS).
inline std::filesystem::path h264_live_alt() {
  return make_video("live_alt.h264", "320x240", 8,
                    "-c:v libx264 -preset veryfast -bf 0 -refs 2 -g 5 -f h264");
}
inline std::filesystem::path h265_small() {
  return make_video(
      "small.h265", "320x240", 12,
      "-c:v libx265 -preset ultrafast -x265-params log-level=error:keyint=6:min-keyint=6:bframes=0 "
      "-f hevc");
}
inline std::filesystem::path h264_1080p() {
  return make_video("hd.h264", "1920x1080", 3, "-c:v libx264 -preset ultrafast -g 3 -f h264");
}
inline std::filesystem::path h264_2160p() {
  return make_video("uhd.h264", "3840x2160", 3,
                    "-c:v libx264 -preset ultrafast -tune zerolatency -g 3 -f h264");
}
inline std::filesystem::path h265_1080p() {
  return make_video("hd.h265", "1920x1080", 3,
                    "-c:v libx265 -preset ultrafast -x265-params log-level=error:keyint=3:bframes=0 -f hevc");
}

// Cuts an Annex B stream into access units: a new unit starts at a
// parameter set, delimiter or SEI after a picture, or at a picture's first slice.
inline std::vector<std::vector<std::uint8_t>> split_access_units(const std::vector<std::uint8_t>& bytes,
                                                                 bool hevc) {
  std::vector<std::vector<std::uint8_t>> aus;
  const auto units = split_annexb(bytes);
  std::size_t au_start = 0;
  bool has_picture = false;
  for (const auto& u : units) {
    if (u.payload + (hevc ? 2 : 1) >= u.end) continue;
    const std::uint8_t h = bytes[u.payload];
    const int type = hevc ? h265_nal_type(h) : h264_nal_type(h);
    const bool vcl = hevc ? type < 32 : (type >= 1 && type <= 5);
    const bool first_slice = vcl && (bytes[u.payload + (hevc ? 2 : 1)] & 0x80);
    const bool opener = hevc ? (type >= 32 && type <= 35) || type == 39 : (type >= 6 && type <= 9);
    if (has_picture && (opener || first_slice)) {
      aus.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(au_start),
                       bytes.begin() + static_cast<std::ptrdiff_t>(u.start));
      au_start = u.start;
      has_picture = false;
    }
    has_picture = has_picture || vcl;
  }
  if (au_start < bytes.size())
    aus.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(au_start), bytes.end());
  return aus;
}

inline bool is_key_unit(const std::vector<std::uint8_t>& au, bool hevc) {
  for (const auto& u : split_annexb(au)) {
    const int type = hevc ? h265_nal_type(au[u.payload]) : h264_nal_type(au[u.payload]);
    if (hevc ? h265_is_irap(type) : type == 5) return true;
  }
  return false;
}

// ADTS frames of a 16 kHz (or given rate) mono AAC stream made by ffmpeg.
inline std::vector<std::vector<std::uint8_t>> aac_frames(int rate) {
  const std::filesystem::path path = make_stream("tone" + std::to_string(rate) + ".aac",
                                                 "sine=frequency=440:sample_rate=" + std::to_string(rate), 0,
                                                 "-t 2 -ac 1 -c:a aac -b:a 32k -f adts");
  const std::vector<std::uint8_t> all = read_file(path);
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t at = 0; at + 7 <= all.size();) {
    const auto head = parse_adts_head(std::span(all).subspan(at));
    if (!head || at + static_cast<std::size_t>(head->frame_length) > all.size()) break;
    frames.emplace_back(
        all.begin() + static_cast<std::ptrdiff_t>(at),
        all.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(head->frame_length)));
    at += static_cast<std::size_t>(head->frame_length);
  }
  return frames;
}

using Fields = std::map<std::string, std::string>;

// ffprobe's compact output: one map of key=value per section line.
inline std::vector<Fields> probe(const std::filesystem::path& file, const std::string& what) {
  const std::string out =
      capture("ffprobe -v error " + what + " -of compact '" + file.string() + "' 2>/dev/null");
  std::vector<Fields> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    Fields f;
    std::istringstream parts(line);
    std::string part;
    std::getline(parts, part, '|');
    f["section"] = part;
    while (std::getline(parts, part, '|')) {
      const auto eq = part.find('=');
      if (eq != std::string::npos) f[part.substr(0, eq)] = part.substr(eq + 1);
    }
    rows.push_back(f);
  }
  return rows;
}

}  // namespace norvale::media::test
