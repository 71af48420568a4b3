// deps: norvale::media
// Arbitrary bytes as a transport stream: the demultiplexer's packets,
// sections, PES headers and unit assembly. Every delivered unit is read
// through, so a unit that points outside its buffer shows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/mpegts/ts_demuxer.h"

using namespace norvale::media;

namespace {

int touch(void*, int, int, int, int, std::int64_t, std::int64_t, const std::uint8_t* data, std::size_t size) {
  volatile std::uint8_t sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
  if (size > kMaxUnitSize) __builtin_trap();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  // Mostly keep the sync bytes, so the packets get past the first check.
  if ((mode & 1) == 0)
    for (std::size_t at = 0; at < bytes.size(); at += kTsPacketSize) bytes[at] = 0x47;
  ts_demuxer_t* ts = ts_demuxer_create(&touch, nullptr);
  if (!ts) return 0;
  for (std::size_t at = 0; at + kTsPacketSize <= bytes.size(); at += kTsPacketSize)
    ts_demuxer_input(ts, bytes.data() + at, kTsPacketSize);
  ts_demuxer_flush(ts);
  char provider[64], name[16];
  for (std::size_t i = 0; i < ts->pat.pmt_count; ++i)
    ts_demuxer_getservice(ts, static_cast<int>(ts->pat.pmts[i].pn), provider, sizeof provider, name,
                          sizeof name);
  ts_demuxer_destroy(ts);

  // The section and header readers on their own, on the raw bytes.
  pat_t pat;
  pat_read(&pat, bytes.data(), bytes.size());
  sdt_read(&pat, bytes.data(), bytes.size());
  pmt_t pmt;
  pmt_read(&pmt, bytes.data(), bytes.size());
  pes_t pes;
  pes_read_header(&pes, bytes.data(), bytes.size());
  return 0;
}
