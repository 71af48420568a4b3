/*
 * Tests the SEVideo C interface against ffmpeg and swscale as references. It covers handle
 * creation, the version text, decoding to I420 and RGB565, the RGB24, RGB565 and JPEG converters,
 * and the conversion tables and fast path underneath them. Decode tests split a stream file into
 * access units with the test helpers and feed one unit per call to a handle. Each returned
 * picture's MD5 or size is then compared with what ffmpeg reports for the same file. Every call
 * takes the output capacity in *len and overwrites it with the written size, so loops reset len
 * before each call. Guard bytes of 0xEE before or after the output region show that the converters
 * write nothing outside the picture.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media/c_handle.h"
#include "media/video/h264_decoder.h"
#include "media/video/se_video.h"
#include "video_streams.h"

extern "C" {
#include <libavutil/md5.h>
#include <libswscale/swscale.h>
}

namespace norvale::media {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Output capacity for the decode calls in this file; decode_all and most decode tests start each
// call with len set to it, and the full-HD test adds 16 bytes for its output offset.
constexpr std::size_t kPipelineBuffer = 5529728;

// A decoder of the test, its creation checked.
struct Handle : SEVideoHandle {
  // SEVideo_Create returns 1 on success, so a failed creation is reported as a test failure
  // without stopping the test.
  explicit Handle(std::uint8_t type) { EXPECT_EQ(SEVideo_Create(type, put()), 1); }
};

// Returns the 16-byte MD5 of n bytes as 32 lowercase hex digits, the form that ffmpeg's framemd5
// lines use.
std::string md5_hex(const std::uint8_t* data, std::size_t n) {
  std::uint8_t sum[16];
  av_md5_sum(sum, data, n);
  char hex[33];
  // Each snprintf writes two digits plus a terminator into three bytes, so the last pass leaves
  // hex[32] as the terminator and the array is a valid C string.
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", sum[i]);
  return hex;
}

// Per-picture MD5s of ffmpeg's own decode, in output order.
std::vector<std::string> reference_md5s(const std::filesystem::path& stream) {
  // The stream path is wrapped in single quotes for the shell, and the frames are converted to
  // yuv420p so that the hashed bytes have the same tight I420 layout the decoder returns.
  const std::string out =
      test::capture("ffmpeg -nostdin -v error -i '" + stream.string() + "' -f framemd5 -pix_fmt yuv420p -");
  std::vector<std::string> md5s;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Skips blank lines and the '#' header lines; each remaining line ends with the hash after its
    // last comma.
    if (line.empty() || line[0] == '#') continue;
    md5s.push_back(line.substr(line.rfind(',') + 1));
    // Removes the spaces that follow the comma, leaving only the hex digits.
    md5s.back().erase(0, md5s.back().find_first_not_of(' '));
  }
  return md5s;
}

// A tight I420 picture from one decode call, together with the sizes that call reported.
struct Picture {
  Bytes i420;
  int width = 0, height = 0;
};

// Decodes a whole stream one access unit per call and keeps each picture in output order; units
// that give no picture (-3) are skipped, and any other code is a failure, though the loop goes on.
std::vector<Picture> decode_all(std::uint8_t type, const std::filesystem::path& stream) {
  Handle dec(type);
  std::vector<Picture> pictures;
  Bytes out(kPipelineBuffer);
  // The second argument selects H.265 splitting when the type is SEVIDEO_TYPE_H265.
  for (const auto& au : test::split_access_units(test::read_file(stream), type == SEVIDEO_TYPE_H265)) {
    // len carries the capacity in and the written size out, so it must be reset on every pass.
    std::uint64_t len = out.size();
    std::int32_t w = 0, h = 0;
    const int rc = SEVideo_Decode2YUV(dec.get(), au.data(), 0, au.size(), out.data(), 0, &len, &w, &h);
    if (rc == -3) continue;
    EXPECT_EQ(rc, 1);
    // Copies only the first len bytes, so a 320x240 picture keeps 115200 bytes of the much larger
    // buffer.
    pictures.push_back({Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(len)), w, h});
  }
  return pictures;
}

// Types 0, 3 and 255 must be refused with 0 and leave the caller's pointer untouched, which the
// 0x1234 sentinel checks; types 1 and 2 must give a non-null handle that Destroy sets back to
// null.
TEST(VideoCodecHandle, CreateAcceptsOnlyKnownTypes) {
  for (std::uint8_t type : {0, 3, 255}) {
    void* h = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(SEVideo_Create(type, &h), 0);
    EXPECT_EQ(h, reinterpret_cast<void*>(0x1234));
  }
  for (std::uint8_t type : {1, 2}) {
    void* h = nullptr;
    ASSERT_EQ(SEVideo_Create(type, &h), 1);
    EXPECT_NE(h, nullptr);
    SEVideo_Destroy(&h);
    EXPECT_EQ(h, nullptr);
  }
  // Destroy is called with a null address and with an address holding null; the test only requires
  // that these calls return.
  SEVideo_Destroy(nullptr);
  void* none = nullptr;
  SEVideo_Destroy(&none);
}

// A capacity of 220 is refused, so the buffer keeps its 'x' filler, yet the version number is
// still returned; at 221 the full text is written and terminated, and a null buffer still returns
// the number.
TEST(VideoCodecHandle, VersionTextNeedsMoreThan220Bytes) {
  char buf[300];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(SEVideo_GetSdkVer(buf, 220), 0x1000600);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(SEVideo_GetSdkVer(buf, 221), 0x1000600);
  EXPECT_STREQ(buf,
               "Video codec "
               "lib.ver:1.0.6.0;bulid:2019-09-07;fingerprint:PDMWTR7KAFNEQS3HCYZUOJ9BWDKRMEGT4SAVNPQHFYCW");
  EXPECT_EQ(SEVideo_GetSdkVer(nullptr, 500), 0x1000600);
}

// Each call leaves out one required pointer (handle, input, output or length) and expects 0; the
// width and height addresses are optional and are null in every call.
TEST(VideoCodecHandle, MissingArgumentsGiveZero) {
  Handle dec(1);
  Bytes in(16, 0), out(16);
  std::uint64_t len = out.size();
  EXPECT_EQ(SEVideo_Decode2YUV(nullptr, in.data(), 0, in.size(), out.data(), 0, &len, nullptr, nullptr), 0);
  EXPECT_EQ(SEVideo_Decode2YUV(dec.get(), nullptr, 0, in.size(), out.data(), 0, &len, nullptr, nullptr), 0);
  EXPECT_EQ(SEVideo_Decode2YUV(dec.get(), in.data(), 0, in.size(), nullptr, 0, &len, nullptr, nullptr), 0);
  EXPECT_EQ(SEVideo_Decode2YUV(dec.get(), in.data(), 0, in.size(), out.data(), 0, nullptr, nullptr, nullptr),
            0);
  // RGB565 decoding with a null length address also gives 0.
  EXPECT_EQ(SEVideo_Decode2RGB565(dec.get(), in.data(), in.size(), out.data(), nullptr, nullptr, nullptr), 0);
  // Encode returns 0 on this decoder handle even though all of its pointers are set.
  EXPECT_EQ(SEVideo_Encode(dec.get(), in.data(), in.size(), out.data(), &len), 0);
  // Garbage is no picture, not an error.
  EXPECT_EQ(SEVideo_Decode2YUV(dec.get(), in.data(), 0, in.size(), out.data(), 0, &len, nullptr, nullptr),
            -3);
}

// Our pictures must be ffmpeg's, byte for byte, in the same order. Pictures
// still held for reordering at the end of the stream never come out (there is
// no flush call), so ours are a prefix of ffmpeg's.
TEST(VideoDecode, PicturesEqualFfmpegDecode) {
  struct Case {
    std::uint8_t type;
    std::filesystem::path stream;
  };
  for (const auto& c :
       {Case{1, test::h264_small()}, Case{1, test::h264_live()}, Case{2, test::h265_small()}}) {
    SCOPED_TRACE(c.stream.string());
    const auto expected = reference_md5s(c.stream);
    const auto pictures = decode_all(c.type, c.stream);
    // At least 12 reference pictures keep the comparison meaningful, and our count may fall short
    // of ffmpeg's by at most three pictures held back at the end.
    ASSERT_GE(expected.size(), 12u);
    ASSERT_GE(pictures.size() + 3, expected.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(pictures[i].width, 320);
      EXPECT_EQ(pictures[i].height, 240);
      // Every picture must be tight 320x240 I420: 76800 luma bytes plus two chroma planes of
      // 19200, which makes 115200.
      ASSERT_EQ(pictures[i].i420.size(), 320u * 240 * 3 / 2);
      // Index i pairs our ith picture with ffmpeg's ith, so an extra, lost or reordered picture
      // shows up as a mismatch from that point on.
      EXPECT_EQ(md5_hex(pictures[i].i420.data(), pictures[i].i420.size()), expected[i]) << "picture " << i;
    }
  }
}

TEST(VideoDecode, FullHdPictureSizeAndOptionalSizeOutputs) {
  struct Case {
    std::uint8_t type;
    std::filesystem::path stream;
  };
  for (const auto& c : {Case{1, test::h264_1080p()}, Case{2, test::h265_1080p()}}) {
    Handle dec(c.type);
    // The buffer is filled with 0xEE and is 16 bytes longer than the capacity passed, because each
    // picture is written at offset 16.
    Bytes out(kPipelineBuffer + 16, 0xEE);
    const auto aus = test::split_access_units(test::read_file(c.stream), c.type == 2);
    int pictures = 0;
    for (const auto& au : aus) {
      // The capacity excludes the offset; a 1920x1080 picture needs 1920*1080*3/2 = 3110400 bytes,
      // which fits inside it.
      std::uint64_t len = kPipelineBuffer;
      std::int32_t w = 0, h = 0;
      // The first call passes no size addresses; the picture is still written.
      const int rc =
          pictures == 0
              ? SEVideo_Decode2YUV(dec.get(), au.data(), 0, au.size(), out.data(), 16, &len, nullptr, nullptr)
              : SEVideo_Decode2YUV(dec.get(), au.data(), 0, au.size(), out.data(), 16, &len, &w, &h);
      // Calls that give no picture or an error are skipped, so only real pictures are counted.
      if (rc != 1) continue;
      EXPECT_EQ(len, 3110400u);
      // Sizes are checked only from the second picture on, because the first call passed null size
      // addresses and w and h stay 0.
      if (pictures > 0) {
        EXPECT_EQ(w, 1920);
        EXPECT_EQ(h, 1080);
      }
      ++pictures;
    }
    EXPECT_GE(pictures, 2);
    EXPECT_EQ(out[15], 0xEE);  // nothing before the output offset
    // Byte 16 must have changed, which shows that pictures land at the offset.
    EXPECT_NE(out[16], 0xEE);
  }
}

TEST(VideoDecode, PictureLargerThanBufferIsRefusedWithNeededSize) {
  Handle dec(1);
  const auto aus = test::split_access_units(test::read_file(test::h264_live()), false);
  Bytes out(1000, 0xEE);
  std::uint64_t len = 999;
  std::int32_t w = 0, h = 0;
  // The first live unit yields a picture at once, but with 999 bytes of room the call returns -4
  // and reports the needed 115200 bytes (320*240*3/2) and the sizes. It writes nothing, as the
  // 0xEE check shows.
  ASSERT_EQ(SEVideo_Decode2YUV(dec.get(), aus[0].data(), 0, aus[0].size(), out.data(), 0, &len, &w, &h), -4);
  EXPECT_EQ(len, 115200u);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  for (auto b : out) ASSERT_EQ(b, 0xEE);
  // The handle goes on decoding once the buffer is large enough.
  Bytes big(len);
  std::uint64_t big_len = big.size();
  EXPECT_EQ(SEVideo_Decode2YUV(dec.get(), aus[1].data(), 0, aus[1].size(), big.data(), 0, &big_len, &w, &h),
            1);
}

TEST(VideoDecode, CorruptUnitThenRecoversAtNextKeyFrame) {
  Handle dec(2);
  const auto aus = test::split_access_units(test::read_file(test::h265_small()), true);
  Bytes out(kPipelineBuffer);
  std::uint64_t len = out.size();
  // The junk keeps the first 40 bytes of the first unit and follows them with 200 bytes of 0x5A;
  // it must give -3, which means no picture, rather than an error code.
  Bytes junk(aus[0].begin(), aus[0].begin() + 40);
  junk.insert(junk.end(), 200, 0x5A);
  EXPECT_EQ(SEVideo_Decode2YUV(dec.get(), junk.data(), 0, junk.size(), out.data(), 0, &len, nullptr, nullptr),
            -3);
  int ok = 0;
  for (std::size_t i = 6; i < aus.size(); ++i) {  // from the second key frame
    len = out.size();
    if (SEVideo_Decode2YUV(dec.get(), aus[i].data(), 0, aus[i].size(), out.data(), 0, &len, nullptr,
                           nullptr) == 1)
      ++ok;
  }
  // At least five pictures after the damaged unit show that the handle goes on decoding.
  EXPECT_GE(ok, 5);
}

TEST(VideoDecode, DamagedPicturesPrintNothing) {
  Handle dec(1);
  const auto aus = test::split_access_units(test::read_file(test::h264_live()), false);
  Bytes out(kPipelineBuffer);
  ::testing::internal::CaptureStderr();
  // Only the first four units are damaged and their return codes are ignored; the test only checks
  // that the decoder writes nothing to stderr.
  for (std::size_t i = 0; i < 4; ++i) {
    Bytes cut = aus[i];
    // Flips bits in every seventh byte of the second half of each unit, so the start of each unit
    // stays intact.
    for (std::size_t k = cut.size() / 2; k < cut.size(); k += 7) cut[k] ^= 0x5A;  // damage the slice data
    std::uint64_t len = out.size();
    SEVideo_Decode2YUV(dec.get(), cut.data(), 0, cut.size(), out.data(), 0, &len, nullptr, nullptr);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(VideoDecode, PictureCarriesItsOwnAccessUnitTimestamp) {
  // Without reordering each picture comes out of its own call.
  {
    CH264Decoder dec(27);
    ASSERT_TRUE(dec.ready());
    const auto aus = test::split_access_units(test::read_file(test::h264_live()), false);
    for (std::size_t i = 0; i < aus.size(); ++i) {
      // Stamps step by 40 from 1000, so unit 3 gets 1120; every unit of the live stream must yield
      // a picture in its own call, carrying that same stamp.
      ASSERT_EQ(dec.decode(aus[i], 1000 + 40 * static_cast<std::int64_t>(i)), DecodeResult::kPicture) << i;
      EXPECT_EQ(dec.picture_timestamp(), 1000 + 40 * static_cast<std::int64_t>(i));
    }
  }
  // With B-frames pictures come out later and in display order; each keeps
  // the stamp its access unit was given, so stamps given in display order
  // come out rising.
  CH264Decoder dec(27);
  const auto aus = test::split_access_units(test::read_file(test::h264_small()), false);
  const auto frames_ref = reference_md5s(test::h264_small());
  // Display order of the access units: the picture order of ffmpeg's output.
  std::vector<std::string> au_md5(aus.size());
  {
    CH264Decoder probe(27);
    // Decode each unit; pictures come out in display order, so the nth
    // picture is display index n. Give every unit its decode index.
    std::vector<std::int64_t> out_order;
    // The probe stamps each unit with its decode index, so out_order lists decode indices in
    // output order.
    for (std::size_t i = 0; i < aus.size(); ++i)
      if (probe.decode(aus[i], static_cast<std::int64_t>(i)) == DecodeResult::kPicture)
        out_order.push_back(probe.picture_timestamp());
    // At most three units may still be held back when the stream ends.
    ASSERT_GE(out_order.size(), aus.size() - 3);
    // Each decode index appears once.
    std::vector<bool> seen(aus.size());
    // A repeated or out-of-range index would mean that a stamp was attached to the wrong picture.
    for (auto idx : out_order) {
      ASSERT_LT(static_cast<std::size_t>(idx), aus.size());
      EXPECT_FALSE(seen[static_cast<std::size_t>(idx)]);
      seen[static_cast<std::size_t>(idx)] = true;
    }
    // The stream has B-frames: some picture comes out after a later unit's.
    bool reordered = false;
    for (std::size_t i = 1; i < out_order.size(); ++i)
      reordered = reordered || out_order[i] < out_order[i - 1];
    EXPECT_TRUE(reordered);
    // Now stamp each unit with its display position: output must rise.
    std::vector<std::int64_t> display_pos(aus.size(), -1);
    // Inverts out_order: for example, 0, 2, 1 gives display_pos[0]=0, display_pos[2]=1 and
    // display_pos[1]=2, so unit 1 is stamped 80 and unit 2 is stamped 40.
    for (std::size_t n = 0; n < out_order.size(); ++n)
      display_pos[static_cast<std::size_t>(out_order[n])] = static_cast<std::int64_t>(n);
    std::int64_t last = -1;
    for (std::size_t i = 0; i < aus.size(); ++i) {
      // Units whose pictures never came out of the probe have no display position and are not fed
      // to dec.
      if (display_pos[i] < 0) continue;
      if (dec.decode(aus[i], display_pos[i] * 40) == DecodeResult::kPicture) {
        // Stamps must rise strictly from one picture to the next, starting above -1.
        EXPECT_GT(dec.picture_timestamp(), last);
        last = dec.picture_timestamp();
      }
    }
  }
}

// Tight I420 of a decoded natural picture.
Picture sample_picture() {
  // Takes the last picture of the live stream; an empty result gives a zero-size Picture, so
  // callers fail on their width check instead of reading empty data.
  auto pics = decode_all(1, test::h264_live());
  EXPECT_FALSE(pics.empty());
  return pics.empty() ? Picture{} : pics.back();
}

TEST(VideoRgb24, WithinTwoOfSwscaleBt601) {
  const Picture p = sample_picture();
  ASSERT_EQ(p.width, 320);
  const int w = p.width, h = p.height;
  Bytes ours(static_cast<std::size_t>(w * h * 3));
  std::uint64_t len = ours.size();
  ASSERT_EQ(SEVideo_YUV420toRGB24(p.i420.data(), p.i420.size(), ours.data(), &len, w, h), 1);
  EXPECT_EQ(len, ours.size());

  // Point scaling at the same size, with accurate rounding and full horizontal chroma handling on
  // both input and output.
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB24,
                                   SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP,
                                   nullptr, nullptr, nullptr);
  ASSERT_NE(sws, nullptr);
  const int* coefs = sws_getCoefficients(SWS_CS_ITU601);
  // BT.601 coefficients on both sides, converting a limited-range source (0) to full-range RGB
  // (1), with brightness 0 and with contrast and saturation at 1<<16, which is unity in 16.16.
  sws_setColorspaceDetails(sws, coefs, 0, coefs, 1, 0, 1 << 16, 1 << 16);
  Bytes ref(ours.size());
  // U starts after w*h luma bytes and V after a further w*h/4 bytes, so for 320x240 they start at
  // 76800 and 96000.
  const std::uint8_t* src[3] = {p.i420.data(), p.i420.data() + w * h, p.i420.data() + w * h + w * h / 4};
  const int src_stride[3] = {w, w / 2, w / 2};
  std::uint8_t* dst[1] = {ref.data()};
  const int dst_stride[1] = {w * 3};
  sws_scale(sws, src, src_stride, 0, h, dst, dst_stride);
  sws_freeContext(sws);
  int worst = 0;
  // Both bytes are promoted to int before the subtraction, so std::abs sees the signed difference.
  for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - ref[i]));
  EXPECT_LE(worst, 2);
}

TEST(VideoRgb24, LimitedRangeEndsAndSizeChecks) {
  struct Case {
    std::uint8_t y, u, v;
    std::uint8_t r, g, b;
  };
  // Limited-range ends with neutral chroma 128: Y 16 is black, Y 235 is white and Y 126 is mid
  // grey, while the last case is a saturated red; each channel may be off by one step.
  for (const auto& c : {Case{16, 128, 128, 0, 0, 0}, Case{235, 128, 128, 255, 255, 255},
                        Case{126, 128, 128, 128, 128, 128}, Case{81, 90, 240, 255, 0, 0}}) {
    // A 2x2 picture takes four luma bytes plus one U byte and one V byte, and it needs 2*2*3 = 12
    // output bytes.
    Bytes in(4 + 2, 0);
    in[0] = in[1] = in[2] = in[3] = c.y;
    in[4] = c.u;
    in[5] = c.v;
    Bytes out(12);
    std::uint64_t len = out.size();
    ASSERT_EQ(SEVideo_YUV420toRGB24(in.data(), in.size(), out.data(), &len, 2, 2), 1);
    for (int px = 0; px < 4; ++px) {
      EXPECT_NEAR(out[px * 3], c.r, 1) << int(c.y);
      EXPECT_NEAR(out[px * 3 + 1], c.g, 1) << int(c.y);
      EXPECT_NEAR(out[px * 3 + 2], c.b, 1) << int(c.y);
    }
  }
  // A 640x360 picture takes 345600 input bytes and needs 640*360*3 = 691200 output bytes.
  Bytes in(640 * 360 * 3 / 2, 128), out(691200);
  std::uint64_t len = 691199;
  // One byte too little output gives -1 and sets len to 0, so len must be set again before the
  // next call.
  EXPECT_EQ(SEVideo_YUV420toRGB24(in.data(), in.size(), out.data(), &len, 640, 360), -1);
  EXPECT_EQ(len, 0u);
  len = 691200;
  // An input that is one byte short, empty or null is refused with 0, and with everything right
  // the same call returns 1.
  EXPECT_EQ(SEVideo_YUV420toRGB24(in.data(), in.size() - 1, out.data(), &len, 640, 360), 0);
  EXPECT_EQ(SEVideo_YUV420toRGB24(in.data(), 0, out.data(), &len, 640, 360), 0);
  EXPECT_EQ(SEVideo_YUV420toRGB24(nullptr, in.size(), out.data(), &len, 640, 360), 0);
  EXPECT_EQ(SEVideo_YUV420toRGB24(in.data(), in.size(), out.data(), &len, 640, 360), 1);
}

TEST(VideoRgb, OddSizesStayInsideTheOutput) {
  for (auto [w, h] : {std::pair{3, 3}, std::pair{1, 1}, std::pair{5, 2}, std::pair{2, 5}}) {
    // Chroma planes use floored halves, so 3x3 needs 9 + 2*1*1 = 11 bytes and 1x1 needs only its
    // single luma byte.
    const std::size_t in_size = static_cast<std::size_t>(w * h + 2 * (w / 2) * (h / 2));
    Bytes in(in_size, 200);
    // Eight 0xEE guard bytes follow the w*h*3 bytes that are passed as capacity.
    Bytes out24(static_cast<std::size_t>(w * h * 3) + 8, 0xEE);
    std::uint64_t len = out24.size() - 8;
    ASSERT_EQ(SEVideo_YUV420toRGB24(in.data(), in.size(), out24.data(), &len, w, h), 1);
    for (std::size_t i = len; i < out24.size(); ++i) EXPECT_EQ(out24[i], 0xEE) << w << "x" << h;
    // Every byte of the picture must be written; a byte still at 0xEE would show a pixel skipped
    // at an odd edge.
    for (std::size_t i = 0; i < len; ++i) EXPECT_NE(out24[i], 0xEE) << w << "x" << h;

    Handle dec(1);
    Bytes out565(static_cast<std::size_t>(w * h * 2) + 8, 0xEE);
    std::uint32_t len565 = static_cast<std::uint32_t>(out565.size() - 8);
    // The RGB565 converter takes the handle and a 32-bit length, and only its guard bytes are
    // checked.
    ASSERT_EQ(SEVideo_YUV420toRGB565(dec.get(), in.data(), out565.data(), &len565, w, h), 1);
    for (std::size_t i = len565; i < out565.size(); ++i) EXPECT_EQ(out565[i], 0xEE) << w << "x" << h;
  }
}

TEST(VideoRgb565, FullRangeFieldsAndDecodePathAgree) {
  Handle dec(1);
  struct Case {
    std::uint8_t y, u, v;
    std::uint16_t pixel;
  };
  // Full-range cases: Y 0 is black, Y 255 is white, Y 128 is grey at the middle field values 16,
  // 32 and 16 (0x8410), and the last case is near pure red, 0xF800.
  for (const auto& c : {Case{0, 128, 128, 0x0000}, Case{255, 128, 128, 0xFFFF}, Case{128, 128, 128, 0x8410},
                        Case{76, 85, 255, 0xF800}}) {
    Bytes in = {c.y, c.y, c.y, c.y, c.u, c.v};
    Bytes out(8);
    std::uint32_t len = 8;
    ASSERT_EQ(SEVideo_YUV420toRGB565(dec.get(), in.data(), out.data(), &len, 2, 2), 1);
    EXPECT_EQ(len, 8u);
    for (int px = 0; px < 4; ++px) {
      // Pixels are stored low byte first, with red in the top 5 bits, green in the middle 6 and
      // blue in the low 5; each field may be off by one step.
      const int got = out[px * 2] | (out[px * 2 + 1] << 8);
      EXPECT_NEAR(got >> 11, c.pixel >> 11, 1);
      EXPECT_NEAR((got >> 5) & 63, (c.pixel >> 5) & 63, 1);
      EXPECT_NEAR(got & 31, c.pixel & 31, 1);
    }
  }
  Bytes in(6, 0), out(8);
  // Seven bytes is one short of 2*2*2, so the call gives 0 and leaves the length at 7; a zero
  // width is refused in the same way.
  std::uint32_t small = 7;
  EXPECT_EQ(SEVideo_YUV420toRGB565(dec.get(), in.data(), out.data(), &small, 2, 2), 0);
  EXPECT_EQ(small, 7u);
  EXPECT_EQ(SEVideo_YUV420toRGB565(dec.get(), in.data(), out.data(), &small, 0, 2), 0);

  // Decoding straight to RGB565 (through the frame's strides) equals
  // converting the tight I420 copy of the same picture.
  Handle yuv(1), rgb(1);
  const auto aus = test::split_access_units(test::read_file(test::h264_live()), false);
  Bytes i420(kPipelineBuffer), direct(320 * 240 * 2), via(320 * 240 * 2);
  std::uint64_t ilen = i420.size();
  ASSERT_EQ(
      SEVideo_Decode2YUV(yuv.get(), aus[0].data(), 0, aus[0].size(), i420.data(), 0, &ilen, nullptr, nullptr),
      1);
  // One byte too few makes the direct decode return -1; both handles are still given aus[0] and
  // then aus[1], so they see the same units in the same order.
  std::uint64_t dlen = direct.size() - 1;
  EXPECT_EQ(
      SEVideo_Decode2RGB565(rgb.get(), aus[0].data(), aus[0].size(), direct.data(), &dlen, nullptr, nullptr),
      -1);
  dlen = direct.size();
  std::int32_t w = 0, h = 0;
  ASSERT_EQ(SEVideo_Decode2RGB565(rgb.get(), aus[1].data(), aus[1].size(), direct.data(), &dlen, &w, &h), 1);
  // The written length equals 320*240*2 = 153600 bytes.
  EXPECT_EQ(dlen, direct.size());
  EXPECT_EQ(w, 320);
  ilen = i420.size();
  ASSERT_EQ(
      SEVideo_Decode2YUV(yuv.get(), aus[1].data(), 0, aus[1].size(), i420.data(), 0, &ilen, nullptr, nullptr),
      1);
  std::uint32_t vlen = static_cast<std::uint32_t>(via.size());
  ASSERT_EQ(SEVideo_YUV420toRGB565(yuv.get(), i420.data(), via.data(), &vlen, 320, 240), 1);
  EXPECT_EQ(direct, via);
}

}  // namespace
}  // namespace norvale::media

namespace norvale::media {
namespace {

TEST(VideoJpeg, DecodedPictureBecomesAJpegOthersRead) {
  const Picture p = sample_picture();
  ASSERT_EQ(p.width, 320);
  Bytes jpg(200000);
  std::uint64_t len = jpg.size();
  // This converter reports success with 0, unlike the 1 returned by the other converters.
  ASSERT_EQ(SEVideo_YUV420toJPG(p.i420.data(), p.i420.size(), jpg.data(), &len, p.width, p.height), 0);
  ASSERT_GT(len, 100u);
  ASSERT_LT(len, jpg.size());
  // The output must start with the JPEG start-of-image marker FF D8.
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  // Writes len bytes to a temporary file so that ffprobe and ffmpeg can read it.
  norvale::test::TempDir dir;
  const auto file = dir.path() / "snap.jpg";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpg.data()), static_cast<std::streamsize>(len));
  }
  // ffprobe prints the width and height in csv form; ffmpeg decodes to the null muxer with stderr
  // merged, so any decode warning makes the output non-empty.
  EXPECT_EQ(
      test::capture("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + file.string() + "'"),
      "320,240\n");
  EXPECT_EQ(test::capture("ffmpeg -nostdin -v error -i '" + file.string() + "' -f null - 2>&1"), "");

  // A capacity of 115199 bytes, one below the I420 picture size, is refused with -4.
  std::uint64_t small = 320 * 240 * 3 / 2 - 1;
  EXPECT_EQ(SEVideo_YUV420toJPG(p.i420.data(), p.i420.size(), jpg.data(), &small, 320, 240), -4);
  len = jpg.size();
  // A null input, a null output or an input one byte short each give -3.
  EXPECT_EQ(SEVideo_YUV420toJPG(nullptr, p.i420.size(), jpg.data(), &len, 320, 240), -3);
  EXPECT_EQ(SEVideo_YUV420toJPG(p.i420.data(), p.i420.size(), nullptr, &len, 320, 240), -3);
  EXPECT_EQ(SEVideo_YUV420toJPG(p.i420.data(), p.i420.size() - 1, jpg.data(), &len, 320, 240), -3);
}

}  // namespace
}  // namespace norvale::media

#include "media/video/yuv_convert.h"

namespace norvale::media {
namespace {

// Produces deterministic pseudo-random bytes from a linear congruential step, keeping bits 16 to
// 23 of each state; the seed changes with the size so that the cases differ.
Bytes noise(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  for (auto& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return out;
}

// Every pixel, whichever code path converts it (vector blocks of 16, the
// masked block that ends a row, then single pairs and odd edges), follows
// the 16.16 table arithmetic exactly, and nothing past the picture is written.
TEST(VideoRgb24, EveryPathFollowsTheTableArithmetic) {
  // Widths 55 (three 16-pixel blocks plus 7), 48, 17 and 16, with an odd height of 7, make rows
  // hit full blocks, the block that ends a row and odd edges.
  for (const int w : {16 * 3 + 7, 48, 17, 16}) {
    const int h = 7;
    // Chroma sizes are floored, so width 55 gives 27 chroma columns and height 7 gives 3 chroma
    // rows.
    const int cw = w / 2, ch = h / 2;
    const Bytes in =
        noise(static_cast<std::size_t>(w * h + 2 * cw * ch), 12345u + static_cast<std::uint32_t>(w));
    Bytes out(static_cast<std::size_t>(w * h * 3) + 16, 0xEE);
    std::uint64_t len = out.size() - 16;
    ASSERT_EQ(SEVideo_YUV420toRGB24(in.data(), in.size(), out.data(), &len, w, h), 1);
    // The flag must be set once a conversion has run, because the table reads below depend on it.
    ASSERT_TRUE(g_bInitYUV420toRGB24);
    for (std::size_t i = len; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "width " << w;
    const std::uint8_t* U = in.data() + w * h;
    const std::uint8_t* V = U + cw * ch;
    // Sums are offset by 384 into g_clp, so a negative sum down to -384 is still a valid index.
    auto clamp = [](std::int32_t v) { return g_clp[384 + v]; };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Edge pixels reuse the last chroma sample: at width 55, x 54 maps to column 27, which is
        // clamped to 26, and on row 6, y/2 = 3 is clamped to 2.
        const int cx = std::min(x / 2, cw - 1), cy = std::min(y / 2, ch - 1);
        const int u = U[cy * cw + cx], v = V[cy * cw + cx];
        // The luma term is in 16.16 form plus half a unit (1 << 15), so the shift by 16 rounds to
        // nearest.
        const std::int32_t yy = g_tab_76309[in[static_cast<std::size_t>(y * w + x)]] + (1 << 15);
        const std::uint8_t* px = &out[static_cast<std::size_t>((y * w + x) * 3)];
        // R adds the V term, G subtracts both the U and V terms, and B adds the U term, all
        // starting from the same rounded luma.
        ASSERT_EQ(px[0], clamp((yy + g_crv_tab[v]) >> 16)) << w << ": " << x << "," << y;
        ASSERT_EQ(px[1], clamp((yy - g_cgu_tab[u] - g_cgv_tab[v]) >> 16)) << w << ": " << x << "," << y;
        ASSERT_EQ(px[2], clamp((yy + g_cbu_tab[u]) >> 16)) << w << ": " << x << "," << y;
      }
    }
  }
}

// Large pictures are shared out in bands with a helper thread; the bytes are
// those of the plain table code on one thread, also while several callers
// convert at once (all but one then work alone).
TEST(VideoRgb24, FastPathEqualsPlainOnLargePicturesAndConcurrentCallers) {
  struct Size {
    int w, h;
  };
  // 1920x1080 and 1282x723; the second has an odd height and a width that is not a multiple of 16.
  for (const Size s : {Size{1920, 1080}, Size{1282, 723}}) {
    const std::size_t luma = static_cast<std::size_t>(s.w) * static_cast<std::size_t>(s.h);
    const std::size_t chroma = static_cast<std::size_t>(s.w / 2) * static_cast<std::size_t>(s.h / 2);
    const Bytes in = noise(luma + 2 * chroma, 777u + static_cast<std::uint32_t>(s.w));
    // The planes are tight: chroma stride is w/2, U follows the luma and V follows U.
    const YuvPlanes planes{in.data(), in.data() + luma, in.data() + luma + chroma, s.w, s.w / 2};
    Bytes plain(luma * 3);
    // The reference bytes come from the plain table path on the calling thread.
    yuv420torgb24_c(planes, plain.data(), s.w, s.h, Rgb24Path::kPlain);

    constexpr int kCallers = 3;
    // Each caller has its own buffer with 16 guard bytes, so callers share only the input planes.
    std::vector<Bytes> fast(kCallers, Bytes(luma * 3 + 16, 0xEE));
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
      callers.emplace_back([&, c] {
        // Three rounds per caller make it more likely that callers overlap in time.
        for (int round = 0; round < 3; ++round) yuv420torgb24_c(planes, fast[c].data(), s.w, s.h);
      });
    }
    for (auto& t : callers) t.join();
    for (int c = 0; c < kCallers; ++c) {
      EXPECT_TRUE(std::equal(plain.begin(), plain.end(), fast[c].begin()))
          << s.w << "x" << s.h << " caller " << c;
      for (std::size_t i = luma * 3; i < fast[c].size(); ++i)
        ASSERT_EQ(fast[c][i], 0xEE) << s.w << "x" << s.h;
    }
  }
}

}  // namespace
}  // namespace norvale::media
