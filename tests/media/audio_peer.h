#pragma once
// Helpers of the audio checks against ffmpeg: run the CLI, move raw PCM
// through files in a TempDir, measure signal-to-noise ratios.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace norvale::media::test {

using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

inline bool run_ffmpeg(const std::string& args) {
  const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args;
  return std::system(cmd.c_str()) == 0;
}

inline Bytes read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& p, const void* data, std::size_t size) {
  std::ofstream out(p, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline Samples to_samples(const Bytes& b) {
  Samples s(b.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

inline Bytes to_bytes(const Samples& s) {
  Bytes b(s.size() * 2);
  if (!b.empty()) std::memcpy(b.data(), s.data(), b.size());
  return b;
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Speech-like test signals at 8 kHz, made by ffmpeg's expression source.
struct SpeechSignal {
  const char* name;
  const char* expr;
};
inline constexpr SpeechSignal kSpeechSignals[] = {
    // Voiced: a gliding fundamental with harmonics and a syllable-rate envelope.
    {"voiced",
     "0.35*sin(2*PI*(140*t+15*sin(2*PI*0.7*t)))*(0.55+0.45*sin(2*PI*4*t))"
     "+0.2*sin(2*PI*(420*t+45*sin(2*PI*0.7*t)))*(0.5+0.5*sin(2*PI*4*t+1))"
     "+0.1*sin(2*PI*(980*t+105*sin(2*PI*0.7*t)))"},
    // Vowel-like formants with pauses.
    {"formants",
     "(0.3*sin(2*PI*700*t)+0.2*sin(2*PI*1220*t)+0.12*sin(2*PI*2600*t))*(0.5+0.5*sin(2*PI*2.5*t))"
     "*(0.5+0.5*sin(2*PI*120*t))"},
    // Quiet speech: the same voiced sound 20 dB down.
    {"quiet", "0.035*sin(2*PI*(180*t+20*sin(2*PI*0.9*t)))*(0.6+0.4*sin(2*PI*5*t))+0.015*sin(2*PI*900*t)"},
};

// Writes `seconds` of the signal as 8 kHz mono s16le and returns its samples.
inline Samples make_signal(const std::filesystem::path& file, const SpeechSignal& signal,
                           double seconds = 2.0) {
  const std::string args = "-f lavfi -i \"aevalsrc=exprs='" + std::string(signal.expr) +
                           "':s=8000:d=" + std::to_string(seconds) + "\" -f s16le -ac 1 " + quoted(file);
  if (!run_ffmpeg(args)) return {};
  return to_samples(read_file(file));
}

// SNR in dB of `got` against `ref`, from sample `skip` on (adaptation time).
inline double snr_db(const Samples& ref, const Samples& got, std::size_t skip = 400) {
  const std::size_t n = std::min(ref.size(), got.size());
  double signal = 0, noise = 0;
  for (std::size_t i = skip; i < n; ++i) {
    const double d = static_cast<double>(got[i]) - ref[i];
    signal += static_cast<double>(ref[i]) * ref[i];
    noise += d * d;
  }
  if (noise == 0) return 200.0;
  return 10 * std::log10(signal / noise);
}

}  // namespace norvale::media::test
