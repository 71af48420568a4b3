#pragma once
// Records passed between the pipeline's loops. Each owns an immutable copy
// of its bytes (shared, so a picture can go to the view and to a snapshot
// without another copy). Plain values; the lists that hold them carry the
// locks.
#include <cstdint>
#include <memory>
#include <vector>

namespace norvale::media {

using ByteBuffer = std::shared_ptr<const std::vector<std::uint8_t>>;

inline ByteBuffer make_buffer(const std::uint8_t* data, std::size_t length) {
  return std::make_shared<const std::vector<std::uint8_t>>(data, data + length);
}

// Raw frame: the whole packet, head included, and the pipeline clock's time
// of its intake.
struct YFAVPacket {
  std::uint64_t dataLength = 0;
  ByteBuffer data;
  std::uint64_t intakeTime = 0;
};

// Decoded picture: tight planar 4:2:0 (Y, then U, then V), with the intake
// time of the frame it was decoded from.
struct YFVideoFrame {
  std::uint64_t dataLength = 0;
  ByteBuffer data;
  std::uint64_t nTimeStamp = 0;
  std::int32_t width = 0;
  std::int32_t high = 0;
  std::int32_t fps = 0;
  std::int32_t frameType = 0;
  std::uint64_t intakeTime = 0;
};

// Decoded PCM block, signed 16-bit mono.
struct YFAudioFrame {
  std::uint64_t dataLength = 0;
  ByteBuffer data;
  std::uint64_t nTimeStamp = 0;
};

}  // namespace norvale::media
