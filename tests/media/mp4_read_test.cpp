// Recordings of the MP4 writer read back through SEMP4Read_.
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "media/audio/adts.h"
#include "media/c_handle.h"
#include "media/camera_codec.h"
#include "media/mp4/se_mp4.h"
#include "support/temp_dir.h"
#include "video_streams.h"

namespace norvale::media {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// What record() handed the writer, index-aligned: video[i], key[i] and video_ms[i] describe the
// i-th video call, and audio holds the AAC frames in the order they were added, which is also the
// order the reader must return them in.
struct Written {
  std::vector<Bytes> video;
  std::vector<bool> key;
  std::vector<std::uint32_t> video_ms;
  std::vector<Bytes> audio;
};

// One record from the reader's buffer, filled by parse(). In these tests a kind of 14 marks audio,
// 0 a key picture and 1 any other picture.
struct ReadFrame {
  int type = 0;
  int kind = 0;
  std::uint32_t ms = 0;
  Bytes payload;
};

// Reads a fixed layout in host byte order: type in bytes 0-3, kind in byte 4, the payload length
// in bytes 8-11, the time in ms in bytes 12-15, and the payload from byte 24 for that many bytes.
ReadFrame parse(const Bytes& buffer) {
  ReadFrame f;
  std::int32_t length = 0;
  std::memcpy(&f.type, &buffer[0], 4);
  f.kind = buffer[4];
  std::memcpy(&length, &buffer[8], 4);
  std::memcpy(&f.ms, &buffer[12], 4);
  f.payload.assign(buffer.begin() + 24, buffer.begin() + 24 + length);
  return f;
}

// The NAL units of an Annex B frame, start codes aside (3- and 4-byte codes alike).
std::vector<Bytes> units(const Bytes& frame) {
  std::vector<Bytes> out;
  for (const auto& u : split_annexb(frame))
    out.emplace_back(frame.begin() + u.payload, frame.begin() + u.end);
  return out;
}

// Records `cycles` passes over the camera-like H.264 stream (key frame
// every 5, 40 ms apart from 1000 ms) with 16 kHz AAC between the pictures.
Written record(const fs::path& path, int cycles,
               const std::function<Bytes(std::size_t, const Bytes&)>& alter = {}) {
  // The same camera access units are replayed in each cycle, so each cycle has the same key and
  // non-key pattern.
  const auto aus = test::split_access_units(test::read_file(test::h264_live()), false);
  const auto aac = test::aac_frames(16000);
  Written w;
  SEMP4Handle writer;
  EXPECT_EQ(SEMP4_Create(writer.put()), 0);
  EXPECT_EQ(SEMP4_OpenMp4File(writer.get(), path.c_str(), 320, 240, kAVCodecH264, 16000, 1, kAVCodecAAC, 0),
            0);
  std::size_t a = 0;
  for (int c = 0; c < cycles; ++c) {
    for (const auto& au : aus) {
      const std::size_t i = w.video.size();
      const Bytes frame = alter ? alter(i, au) : au;
      const bool key = test::is_key_unit(au, false);
      // The time comes from the running count i, not the position in the cycle, so times keep
      // rising across cycles. For example, the first frame of the second cycle (i = 14) is at 1000
      // + 560 = 1560 ms.
      const auto ms = static_cast<std::uint32_t>(1000 + 40 * i);
      EXPECT_EQ(
          SEMP4_AddVideoFrame(writer.get(), frame.data(), 0, static_cast<int>(frame.size()), ms, key ? 1 : 0),
          0);
      w.video.push_back(frame);
      w.key.push_back(key);
      w.video_ms.push_back(ms);
      // Every AAC frame due at or before the picture just added goes in after it. After the
      // picture at 1080 ms, the frames at 1000 and 1064 ms are in. Frames due after the last
      // picture are never written.
      while (a < aac.size() && 1000 + 64 * a <= ms) {
        EXPECT_EQ(SEMP4_AddAudioFrame(writer.get(), aac[a].data(), 0, static_cast<int>(aac[a].size()),
                                      static_cast<std::uint32_t>(1000 + 64 * a)),
                  0);
        w.audio.push_back(aac[a++]);
      }
    }
  }
  EXPECT_EQ(SEMP4_CloseMp4File(writer.get()), 0);
  return w;
}

// Each test gets a fresh reader, created in SetUp, and a temporary folder that holds rec.mp4.
class Reader : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SEMP4Read_Create(reader.put()), 0); }
  // Returns the reader's status code and, on 0, leaves one record in buffer for parse().
  int read() { return SEMP4Read_ReadOneFrame(reader.get(), buffer.data(), static_cast<int>(buffer.size())); }

  norvale::test::TempDir dir;
  fs::path path = dir.path() / "rec.mp4";
  SEMP4ReadHandle reader;
  Bytes buffer = Bytes(SEMP4_FRAME_BUFFER_SIZE);
};

TEST_F(Reader, ReadsBackFrameByFrameWhatTheWriterRecorded) {
  const Written w = record(path, 1);
  MP4ReadInfo info{};
  ASSERT_EQ(SEMP4Read_OpenMp4File(reader.get(), path.c_str(), &info), 0);
  EXPECT_EQ(info.video_type, kAVCodecH264);
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 240);
  EXPECT_EQ(info.audio_type, kAVCodecAAC);
  EXPECT_EQ(info.sample_rate, 16000);
  EXPECT_EQ(info.bits_per_sample, 16);
  EXPECT_EQ(info.channels, 1);
  // The single cycle of 14 pictures spans about 0.56 s, and the reader is expected to report 0
  // whole seconds.
  EXPECT_EQ(info.duration_s, 0);
  EXPECT_EQ(info.file_size, static_cast<std::int64_t>(fs::file_size(path)));

  std::vector<ReadFrame> video, audio;
  int rc;
  // Reads until the first non-zero status and sorts each record by its kind.
  while ((rc = read()) == 0) {
    const ReadFrame f = parse(buffer);
    (f.kind == 14 ? audio : video).push_back(f);
  }
  EXPECT_EQ(rc, SEMP4READ_ERR_END);
  EXPECT_EQ(read(), SEMP4READ_ERR_END) << "and stays at the end";

  ASSERT_EQ(video.size(), w.video.size());
  for (std::size_t i = 0; i < video.size(); ++i) {
    EXPECT_EQ(video[i].type, kAVCodecH264);
    EXPECT_EQ(video[i].kind, w.key[i] ? 0 : 1) << "frame " << i;
    EXPECT_EQ(units(video[i].payload), units(w.video[i])) << "frame " << i;
    // Times read back relative to the first picture: the frame written at 1000 + 40i ms must come
    // back within 1 ms of 40i.
    EXPECT_NEAR(static_cast<double>(video[i].ms), 40.0 * static_cast<double>(i), 1.0) << "frame " << i;
  }
  ASSERT_EQ(audio.size(), w.audio.size());
  for (std::size_t i = 0; i < audio.size(); ++i) {
    EXPECT_EQ(audio[i].type, kAVCodecAAC);
    const auto head = parse_adts_head(audio[i].payload);
    ASSERT_TRUE(head) << "frame " << i;
    EXPECT_EQ(head->sample_rate_hz, 16000);
    EXPECT_EQ(head->channels, 1);
    EXPECT_EQ(head->frame_length, static_cast<int>(audio[i].payload.size()));
    // Only the bytes behind the 7-byte header must match what was written; the header itself is
    // checked field by field above.
    EXPECT_TRUE(std::equal(audio[i].payload.begin() + 7, audio[i].payload.end(), w.audio[i].begin() + 7,
                           w.audio[i].end()))
        << "frame " << i;
  }
}

TEST_F(Reader, SeeksToTheKeyFrameAtOrBeforeThePosition) {
  record(path, 5);  // 70 frames, 2.8 s, a key frame every 200 ms
  ASSERT_EQ(SEMP4Read_OpenMp4File(reader.get(), path.c_str(), nullptr), 0);
  // With a key frame every 200 ms, the first picture after position 1 must be a key frame in (800,
  // 1000] ms, so at most one key-frame gap before the asked position. Audio records are skipped by
  // the loop.
  ASSERT_EQ(SEMP4Read_SetBeginPos(reader.get(), 1), 0);
  ReadFrame f;
  do {
    ASSERT_EQ(read(), 0);
    f = parse(buffer);
  } while (f.kind == 14);
  EXPECT_EQ(f.kind, 0);
  EXPECT_LE(f.ms, 1000u);
  EXPECT_GT(f.ms, 800u);

  // Position 0 leaves the read position alone, so the next picture is the one 40 ms after that key
  // frame.
  ASSERT_EQ(SEMP4Read_SetBeginPos(reader.get(), 0), 0);
  const std::uint32_t key_ms = f.ms;
  do {
    ASSERT_EQ(read(), 0);
    f = parse(buffer);
  } while (f.kind == 14);
  EXPECT_EQ(f.ms, key_ms + 40) << "0 asks for no seek";
}

TEST_F(Reader, RefusesWhatDoesNotFit) {
  EXPECT_EQ(SEMP4Read_OpenMp4File(reader.get(), nullptr, nullptr), SEMP4READ_ERR_NO_PATH);
  EXPECT_EQ(SEMP4Read_OpenMp4File(reader.get(), (dir.path() / "none.mp4").c_str(), nullptr),
            SEMP4READ_ERR_OPEN);
  EXPECT_EQ(read(), SEMP4READ_ERR_NOT_OPEN);

  // A 400 kB frame (a filler unit behind a picture) is more than a record holds.
  record(path, 1, [](std::size_t i, const Bytes& au) {
    // Only the fourth picture is enlarged; every other unit goes to the writer unchanged.
    if (i != 3) return au;
    Bytes big = au;
    // A 4-byte start code, then a unit of 400000 bytes of 0xFF ended by 0x80, which makes this one
    // frame larger than any record the reader holds.
    big.insert(big.end(), {0, 0, 0, 1, 0x0C});
    big.insert(big.end(), 400000, 0xFF);
    big.push_back(0x80);
    return big;
  });
  ASSERT_EQ(SEMP4Read_OpenMp4File(reader.get(), path.c_str(), nullptr), 0);
  // A buffer one byte short of SEMP4_FRAME_BUFFER_SIZE is refused without using up a frame. The
  // too-large frame still shows up later, after exactly three pictures.
  EXPECT_EQ(SEMP4Read_ReadOneFrame(reader.get(), buffer.data(), SEMP4_FRAME_BUFFER_SIZE - 1),
            SEMP4READ_ERR_BUFFER);
  int video = 0, too_large = 0, rc;
  while ((rc = read()) != SEMP4READ_ERR_END) {
    if (rc == SEMP4READ_ERR_FRAME_TOO_LARGE) {
      ++too_large;
      EXPECT_EQ(video, 3) << "the fourth frame";
    } else {
      ASSERT_EQ(rc, 0);
      if (parse(buffer).kind != 14) ++video;
    }
  }
  EXPECT_EQ(too_large, 1);
  // One cycle has 14 pictures; minus the refused one, that leaves 13.
  EXPECT_EQ(video, 13) << "the frames after it still come";
}

// Decoder configurations whose lengths do not hold: the key frames are
// refused, the other pictures still come, nothing is read past the record.
TEST_F(Reader, KeyFramesNeedParameterSetsThatHold) {
  // Each case overwrites one byte of the stored decoder configuration, at a position found
  // relative to the SPS length field.
  struct Case {
    const char* what;
    int from_sps;   // offset from the SPS length field
    bool past_sps;  // offset counted from behind the SPS
    std::uint8_t value;
  };
  const Case cases[] = {
      {"no SPS", -1, false, 0xE0},
      {"no PPS", 0, true, 0x00},
  };
  for (const Case& c : cases) {
    record(path, 1);
    Bytes file = test::read_file(path);
    const std::string tag = "avcC";
    const auto at = std::search(file.begin(), file.end(), tag.begin(), tag.end());
    ASSERT_NE(at, file.end());
    // Skips the 4-byte tag and the first 6 bytes of the configuration to land on the two-byte,
    // big-endian SPS length. A from_sps of -1 then hits the byte just before it.
    std::size_t pos = static_cast<std::size_t>(at - file.begin()) + 4 + 6;
    // For past_sps, steps over the length field and the SPS it counts, landing on the first byte
    // after the SPS.
    if (c.past_sps) pos += 2 + static_cast<std::size_t>(file[pos] << 8 | file[pos + 1]);
    file[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(pos) + c.from_sps)] = c.value;
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    ASSERT_EQ(SEMP4Read_OpenMp4File(reader.get(), path.c_str(), nullptr), 0) << c.what;
    int refused = 0, delivered = 0, rc;
    while ((rc = read()) != SEMP4READ_ERR_END) {
      if (rc == SEMP4READ_ERR_PARAMETER_SETS) ++refused;
      if (rc == 0 && parse(buffer).kind == 1) ++delivered;
    }
    // With a key frame every 5 pictures, one cycle of 14 has keys at 0, 5 and 10, giving 3 refused
    // and 11 delivered.
    EXPECT_EQ(refused, 3) << c.what << ": every key frame";
    EXPECT_EQ(delivered, 11) << c.what << ": the other pictures still come";
    // Closed so the next case can record over the same path.
    SEMP4Read_CloseMp4File(reader.get());
  }
}

}  // namespace
}  // namespace norvale::media
