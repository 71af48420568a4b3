// The AAC decoder of SEAudio: its pending-input rules, the ADTS heads of
// SEAudio_Decode2, and its output against ffmpeg's own decode.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "audio_peer.h"
#include "media/audio/adts.h"
#include "media/audio/se_audio.h"
#include "se_audio_handle.h"
#include "support/temp_dir.h"

namespace norvale::media {
namespace {

using namespace norvale::media::test;

// Splits an ADTS stream into its frames.
std::vector<Bytes> split_frames(const Bytes& stream) {
  std::vector<Bytes> frames;
  std::size_t pos = 0;
  while (pos < stream.size()) {
    auto head = parse_adts_head(std::span<const std::uint8_t>(stream).subspan(pos));
    if (!head || pos + static_cast<std::size_t>(head->frame_length) > stream.size()) break;
    frames.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                        stream.begin() + static_cast<std::ptrdiff_t>(pos) + head->frame_length);
    pos += static_cast<std::size_t>(head->frame_length);
  }
  return frames;
}

struct Stream {
  Bytes adts;
  Samples ffmpeg_pcm;  // ffmpeg's own decode, mono s16
  std::vector<Bytes> frames;
};

// Encodes a tone with ffmpeg's AAC encoder into ADTS and decodes it back with ffmpeg.
Stream make_stream(const std::filesystem::path& dir, int rate, int channels) {
  Stream s;
  const auto aac = dir / ("s" + std::to_string(rate) + "_" + std::to_string(channels) + ".aac");
  const auto raw = dir / ("s" + std::to_string(rate) + "_" + std::to_string(channels) + ".raw");
  const std::string src =
      "-f lavfi -i \"aevalsrc=exprs='0.4*sin(2*PI*330*t)*(0.6+0.4*sin(2*PI*3*t))|"
      "0.3*sin(2*PI*550*t)':s=" +
      std::to_string(rate) + ":d=1\"";
  if (!run_ffmpeg(src + " -ac " + std::to_string(channels) + " -c:a aac -b:a 32k -f adts " + quoted(aac)))
    return s;
  if (!run_ffmpeg("-i " + quoted(aac) + " -ac 1 -f s16le " + quoted(raw))) return s;
  s.adts = read_file(aac);
  s.ffmpeg_pcm = to_samples(read_file(raw));
  s.frames = split_frames(s.adts);
  return s;
}

TEST(AacDecode, EqualsFfmpegsOwnDecode) {
  struct Case {
    int rate, channels;
  };
  const Case cases[] = {{16000, 1}, {8000, 1}, {44100, 2}};
  norvale::test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
    const Stream s = make_stream(dir.path(), c.rate, c.channels);
    ASSERT_GT(s.frames.size(), 5u);
    ASSERT_FALSE(s.ffmpeg_pcm.empty());

    // Whole frames with their heads (flag 1), and raw frames given a head by
    // the library (flag 0) must give the same PCM.
    TestAudioHandle with_heads(4), raw(4);
    Samples ours_heads, ours_raw;
    for (const auto& frame : s.frames) {
      Bytes pcm(8192);
      std::uint32_t cap = 8192;
      Bytes copy = frame;
      const int r = SEAudio_Decode2(with_heads.get(), 1, c.rate, copy.data(), 0,
                                    static_cast<std::uint32_t>(copy.size()), pcm.data(), 0, &cap);
      ASSERT_EQ(r, static_cast<int>(frame.size()));
      Samples got = to_samples(Bytes(pcm.begin(), pcm.begin() + cap));
      ours_heads.insert(ours_heads.end(), got.begin(), got.end());

      if (c.channels == 1) {
        Bytes room = frame;  // the head's 7 bytes are the room the library fills
        std::memset(room.data(), 0, 7);
        cap = 8192;
        const int r2 = SEAudio_Decode2(raw.get(), 0, c.rate, room.data(), 0,
                                       static_cast<std::uint32_t>(room.size() - 7), pcm.data(), 0, &cap);
        ASSERT_EQ(r2, static_cast<int>(frame.size()));
        // ffmpeg marks its heads MPEG-4, ours MPEG-2; the rest is equal.
        EXPECT_EQ(room[1], 0xF9);
        room[1] = frame[1];
        EXPECT_EQ(Bytes(room.begin(), room.begin() + 7), Bytes(frame.begin(), frame.begin() + 7));
        got = to_samples(Bytes(pcm.begin(), pcm.begin() + cap));
        ours_raw.insert(ours_raw.end(), got.begin(), got.end());
      }
    }
    EXPECT_EQ(ours_heads, s.ffmpeg_pcm);
    if (c.channels == 1) {
      EXPECT_EQ(ours_raw, s.ffmpeg_pcm);
    }
  }
}

// Arbitrary cuts: bytes that do not make a whole frame wait for the next call.
TEST(AacDecode, PiecesOfAnySizeGiveTheSamePcm) {
  norvale::test::TempDir dir;
  const Stream s = make_stream(dir.path(), 16000, 1);
  ASSERT_GT(s.frames.size(), 5u);
  for (std::size_t piece : {1u, 97u, 500u}) {
    TestAudioHandle h(4);
    Samples ours;
    std::size_t consumed = 0;
    for (std::size_t pos = 0; pos < s.adts.size(); pos += piece) {
      const std::size_t len = std::min(piece, s.adts.size() - pos);
      Bytes pcm(8192);
      std::uint32_t cap = 8192;
      const int r =
          SEAudio_Decode(h.get(), s.adts.data() + pos, static_cast<std::uint32_t>(len), pcm.data(), &cap);
      ASSERT_GE(r, 0) << piece << " at " << pos;
      consumed += static_cast<std::size_t>(r);
      const Samples got = to_samples(Bytes(pcm.begin(), pcm.begin() + cap));
      ours.insert(ours.end(), got.begin(), got.end());
    }
    EXPECT_EQ(consumed, s.adts.size()) << piece;
    EXPECT_EQ(ours, s.ffmpeg_pcm) << piece;
  }
}

TEST(AacDecode, PendingBytesCapacityAndOverflow) {
  norvale::test::TempDir dir;
  const Stream s = make_stream(dir.path(), 16000, 1);
  ASSERT_GT(s.frames.size(), 5u);
  const Bytes& frame = s.frames[3];
  const std::size_t half = frame.size() / 2;

  {  // Half a frame: nothing consumed, kept; the rest completes it.
    TestAudioHandle h(4);
    Bytes pcm(4096);
    std::uint32_t cap = 4096;
    EXPECT_EQ(SEAudio_Decode(h.get(), frame.data(), static_cast<std::uint32_t>(half), pcm.data(), &cap), 0);
    EXPECT_EQ(cap, 0u);
    cap = 4096;
    EXPECT_EQ(SEAudio_Decode(h.get(), frame.data() + half, static_cast<std::uint32_t>(frame.size() - half),
                             pcm.data(), &cap),
              static_cast<int>(frame.size()));
    EXPECT_EQ(cap, 2048u);
  }
  {  // A capacity below one frame: -7, and the pending bytes are gone.
    TestAudioHandle h(4);
    Bytes pcm(4096);
    std::uint32_t cap = 100;
    EXPECT_EQ(
        SEAudio_Decode(h.get(), frame.data(), static_cast<std::uint32_t>(frame.size()), pcm.data(), &cap),
        -7);
    EXPECT_EQ(cap, 0u);
    cap = 4096;
    EXPECT_EQ(SEAudio_Decode(h.get(), s.frames[4].data(), static_cast<std::uint32_t>(s.frames[4].size()),
                             pcm.data(), &cap),
              static_cast<int>(s.frames[4].size()));
  }
  {  // 1000 undecodable bytes pending, then 100 more: -2 and emptied.
    TestAudioHandle h(4);
    Bytes junk(1000, 0x11);
    Bytes pcm(4096);
    std::uint32_t cap = 4096;
    EXPECT_EQ(SEAudio_Decode(h.get(), junk.data(), 1000, pcm.data(), &cap), 0);
    cap = 4096;
    EXPECT_EQ(SEAudio_Decode(h.get(), junk.data(), 100, pcm.data(), &cap), -2);
    EXPECT_EQ(cap, 0u);
    cap = 4096;
    EXPECT_EQ(
        SEAudio_Decode(h.get(), frame.data(), static_cast<std::uint32_t>(frame.size()), pcm.data(), &cap),
        static_cast<int>(frame.size()));
  }
}

TEST(AacDecode, HeadFollowsTheCurrentRate) {
  TestAudioHandle h(4);
  Bytes buf(7 + 20, 0);
  Bytes pcm(4096);
  std::uint32_t cap = 4096;
  SEAudio_Decode2(h.get(), 0, 8000, buf.data(), 0, 20, pcm.data(), 0, &cap);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 4), (Bytes{0xFF, 0xF9, 0x6C, 0x40}));
  // Device parameters that arrive after the first frame change the rate: the
  // head follows it.
  cap = 4096;
  SEAudio_Decode2(h.get(), 0, 16000, buf.data(), 0, 20, pcm.data(), 0, &cap);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 4), (Bytes{0xFF, 0xF9, 0x60, 0x40}));

  Bytes untouched(27, 0xAB);
  cap = 4096;
  EXPECT_EQ(SEAudio_Decode2(h.get(), 0, 9600, untouched.data(), 0, 20, pcm.data(), 0, &cap), -10);
  EXPECT_EQ(untouched, Bytes(27, 0xAB));
}

// A stream whose rate becomes known late: the first frame, headed for the
// fallback rate, is rejected and dropped; the frames after the change decode
// to the same PCM as ffmpeg's instead of waiting behind it.
TEST(AacDecode, LateRateChangeStillDecodes) {
  norvale::test::TempDir dir;
  const Stream s = make_stream(dir.path(), 16000, 1);
  ASSERT_GT(s.frames.size(), 5u);
  TestAudioHandle h(4);
  Bytes pcm(8192);
  // The first frame arrives before the parameters: decoded with the fallback 8000.
  Bytes first = s.frames[0];
  std::uint32_t cap = 8192;
  SEAudio_Decode2(h.get(), 0, 8000, first.data(), 0, static_cast<std::uint32_t>(first.size() - 7), pcm.data(),
                  0, &cap);
  Samples ours;
  for (std::size_t i = 1; i < s.frames.size(); ++i) {
    Bytes f = s.frames[i];
    cap = 8192;
    ASSERT_GT(SEAudio_Decode2(h.get(), 0, 16000, f.data(), 0, static_cast<std::uint32_t>(f.size() - 7),
                              pcm.data(), 0, &cap),
              0);
    EXPECT_EQ(f[2], 0x60);
    const Samples got = to_samples(Bytes(pcm.begin(), pcm.begin() + cap));
    ours.insert(ours.end(), got.begin(), got.end());
  }
  // Compare the last frames, after the decoder has settled on the new rate.
  ASSERT_GE(ours.size(), 1024u * 3);
  ASSERT_GE(s.ffmpeg_pcm.size(), ours.size());
  const Samples tail_ours(ours.end() - 2048, ours.end());
  const Samples tail_ff(s.ffmpeg_pcm.end() - 2048, s.ffmpeg_pcm.end());
  EXPECT_GT(snr_db(tail_ff, tail_ours, 0), 30.0);
}

// What our encoder writes, ffmpeg reads back as the same sound.
TEST(AacEncode, FfmpegDecodesOurFrames) {
  norvale::test::TempDir dir;
  Samples tone(16000 * 2);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 16000));
  TestAudioHandle h(4);
  Bytes stream;
  Bytes out(1031);
  for (std::size_t pos = 0; pos + 1024 <= tone.size(); pos += 1024) {
    std::uint32_t n = 0;
    const int r = SEAudio_Encode(h.get(), reinterpret_cast<const std::uint8_t*>(tone.data() + pos), 2048,
                                 out.data(), &n);
    ASSERT_GE(r, 0);
    stream.insert(stream.end(), out.begin(), out.begin() + n);
  }
  ASSERT_FALSE(stream.empty());
  // Every byte belongs to a frame whose head states its length.
  std::size_t framed = 0;
  for (const auto& f : split_frames(stream)) framed += f.size();
  EXPECT_EQ(framed, stream.size());
  write_file(dir.path() / "ours.aac", stream.data(), stream.size());
  ASSERT_TRUE(run_ffmpeg("-f aac -i " + quoted(dir.path() / "ours.aac") + " -f s16le -ac 1 " +
                         quoted(dir.path() / "back.raw")));
  const Samples back = to_samples(read_file(dir.path() / "back.raw"));
  ASSERT_GT(back.size(), 16000u);
  // The codec delays the sound; find the lag, then compare.
  double best = -100;
  for (std::size_t lag = 0; lag < 4096; ++lag) {
    if (back.size() < lag + 8000) break;
    const Samples ref(tone.begin() + 2000, tone.begin() + 8000);
    const Samples got(back.begin() + static_cast<std::ptrdiff_t>(lag + 2000),
                      back.begin() + static_cast<std::ptrdiff_t>(lag + 8000));
    best = std::max(best, snr_db(ref, got, 0));
  }
  EXPECT_GT(best, 10.0);
}

}  // namespace
}  // namespace norvale::media
