// deps: norvale::media
// Parameter-set readers and NAL scanners over arbitrary bytes: the first byte
// picks the parser, the rest is its input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "media/bitstream/bitstream.h"
#include "media/bitstream/h264_sps.h"
#include "media/bitstream/h265_sps.h"
#include "media/bitstream/nal_scan.h"
#include "media/c_handle.h"
#include "media/camera_codec.h"
#include "media/mp4/se_mp4.h"

using namespace norvale::media;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the parser and is not part of its input.
  if (size < 1) return 0;
  const std::uint8_t which = data[0];
  const std::uint8_t* p = data + 1;
  const std::size_t n = size - 1;
  // Seven selector values: 5 has no case of its own and lands in the default NAL reader, and case
  // 6 also uses bit 3 of the selector.
  switch (which % 7) {
    case 0: {
      h264_decode_t d{};
      h264_read_seq_info(p, static_cast<std::uint32_t>(n), &d);
      // Room for two values, the count given as 2.
      int wh[2];
      SEMP4_PreGetWHFromIFrame(p, static_cast<int>(n), wh, 2);
      break;
    }
    case 1: {
      vc_params_tag t{};
      h265ParseSeqParaSet(p, static_cast<std::int32_t>(n), &t);
      break;
    }
    case 2: {
      std::vector<std::uint8_t> out;
      h265GetSps(p, n, 1, &out);
      h265GetVpsSpsPps(p, n, 1, &out);
      break;
    }
    case 3: {
      GetSpsPpsFromH264Frame(p, n);
      // Each unit's offsets must run start ≤ payload < end ≤ n.
      for (const auto& u : split_annexb({p, n})) {
        if (u.start > u.payload || u.payload >= u.end || u.end > n) __builtin_trap();
      }
      break;
    }
    case 4: {
      // The reader gets the input's length in bits, n * 8.
      CBitstream* r = C_BitstreamCreate(p, static_cast<std::uint32_t>(n * 8));
      while (C_Bitstream_bits_remain(r) > 0) {
        const std::uint32_t before = C_Bitstream_bits_remain(r);
        h264_ue(r);
        h264_se(r);
        // Stops when a pair of reads consumes no bits, so the loop cannot spin on a reader stuck
        // short of the end.
        if (C_Bitstream_bits_remain(r) >= before) break;
      }
      C_BitstreamDestroy(r);
      break;
    }
    case 6: {
      // Camera frames into the MP4 writer: parameter-set gathering, size
      // probing and stripping, into a scratch file of this process.
      static const std::string path = (std::filesystem::temp_directory_path() /
                                       ("fuzz_media_bitstream_" + std::to_string(getpid()) + ".mp4"))
                                          .string();
      norvale::media::SEMP4Handle w;
      SEMP4_Create(w.put());
      // Bit 3 of the selector picks H.265 over H.264.
      const int video = (which >> 3) & 1 ? norvale::media::kAVCodecH265 : norvale::media::kAVCodecH264;
      if (SEMP4_OpenMp4File(w.get(), path.c_str(), 0, 0, video, 0, 0, 0, 0) == 0) {
        // The input goes in three calls: its first half, its second half (for n = 9, 4 bytes, then
        // 5 bytes from offset 4), then all of it.
        const std::size_t half = n / 2;
        SEMP4_AddVideoFrame(w.get(), p, 0, static_cast<int>(half), 0, 1);
        SEMP4_AddVideoFrame(w.get(), p, static_cast<int>(half), static_cast<int>(n - half), 40, 1);
        SEMP4_AddVideoFrame(w.get(), p, 0, static_cast<int>(n), 80, 1);
      }
      // Closed and reset even when the open failed, then removed, so no scratch file is left
      // between inputs.
      SEMP4_CloseMp4File(w.get());
      w.reset();
      std::remove(path.c_str());
      break;
    }
    default: {
      NALBitstream bs(p, static_cast<std::int32_t>(n));
      // At most 64 reads, stopping early at the end of the bits.
      for (int i = 0; i < 64 && !bs.at_end(); ++i) bs.GetUE();
      break;
    }
  }
  return 0;
}
