// deps: norvale::media
// Arbitrary bytes as an MP4 file read back frame by frame: decoder
// configurations and samples turned into Annex B and ADTS frames.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "media/c_handle.h"
#include "media/mp4/se_mp4.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The path is fixed once per process and carries the process id, so fuzzing processes that share
  // the temporary folder write separate files.
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_media_mp4_read_" + std::to_string(getpid()) + ".mp4"))
          .string();
  // When the file cannot be opened, the reader still runs, against whatever the path holds at that
  // moment.
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  static std::vector<std::uint8_t> buffer(SEMP4_FRAME_BUFFER_SIZE);
  norvale::media::SEMP4ReadHandle reader;
  SEMP4Read_Create(reader.put());
  MP4ReadInfo info;
  if (SEMP4Read_OpenMp4File(reader.get(), path.c_str(), &info) == 0) {
    // At most 64 frames are read per input, which bounds each run; a nonzero code other than the
    // end code skips to the next read.
    for (int i = 0; i < 64; ++i) {
      const int rc = SEMP4Read_ReadOneFrame(reader.get(), buffer.data(), static_cast<int>(buffer.size()));
      if (rc == SEMP4READ_ERR_END) break;
      if (rc != 0) continue;
      std::int32_t length = 0;
      // The four bytes at offset 8 are taken in host byte order as a length; it must be
      // non-negative and, plus 24, must fit the buffer, or the run traps.
      std::memcpy(&length, &buffer[8], 4);
      if (length < 0 || static_cast<std::size_t>(length) + 24 > buffer.size()) __builtin_trap();
    }
  }
  // Close runs whether or not the open succeeded.
  SEMP4Read_CloseMp4File(reader.get());
  std::remove(path.c_str());
  return 0;
}
