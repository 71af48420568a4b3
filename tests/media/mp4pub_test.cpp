// The MP4 library's service functions.
#include <string>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "media/mp4/se_mp4.h"

namespace {

// The case table checks that a quoted value right after the key is copied only when it and its
// terminator fit in size bytes; otherwise the call returns 0 and leaves the output empty.
TEST(Mp4Service, ScannedTextsAreTerminatedAndNeverCutShort) {
  // 128 characters plus the terminator fill a 129-byte output exactly, so size 129 succeeds and
  // size 128 fails.
  const std::string long_value(128, 'x');
  // A value of 129 characters is expected to be refused even with 256 bytes of room.
  const std::string too_long(129, 'y');
  struct Case {
    std::string text;
    const char* key;
    int size;
    int found;
    std::string want;
  } cases[] = {
      {R"({"name":"cam one","id":"7"})", "\"name\":", 128, 1, "cam one"},
      {R"({"id":"7","name":"x"})", "\"id\":", 128, 1, "7"},
      {R"("name" "a")", "\"name\"", 128, 0, ""},  // no quote right behind the key
      {R"("k":"no end)", "\"k\":", 128, 0, ""},
      {"\"k\":\"" + long_value + "\"", "\"k\":", 129, 1, long_value},
      {"\"k\":\"" + long_value + "\"", "\"k\":", 128, 0, ""},  // would fill the output without terminator
      {"\"k\":\"" + too_long + "\"", "\"k\":", 256, 0, ""},
      {R"("k":"abc")", "\"k\":", 3, 0, ""},
      {R"("k":"")", "\"k\":", 8, 1, ""},
  };
  for (const Case& c : cases) {
    // The extra byte past size is a guard that must still read '#' afterwards.
    std::string out(static_cast<std::size_t>(c.size) + 1, '#');  // one guard byte behind the output
    EXPECT_EQ(mp4pub_SscanfString(c.text.c_str(), c.key, out.data(), c.size), c.found) << c.text;
    EXPECT_EQ(std::string(out.c_str()), c.want) << c.text;
    EXPECT_EQ(out.back(), '#') << c.text << ": nothing written past the output";
  }
  char out[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(mp4pub_SscanfString(nullptr, "k", out, 4), 0);
  EXPECT_EQ(out[0], '\0') << "the output is cleared first";
}

TEST(Mp4Service, NumbersSocketsAndClock) {
  int value = -1;
  EXPECT_EQ(mp4pub_SscanfInt("len=42;", "len=", &value), 1);
  EXPECT_EQ(value, 42);
  // A key followed by no digits still counts as found and yields 0.
  EXPECT_EQ(mp4pub_SscanfInt("len=;", "len=", &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(mp4pub_SscanfInt("size=1", "len=", &value), 0);

  int fds[2];
  // A connected pair lets the peer's read show the close as end of stream.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  mp4pub_CloseSocket(&fds[0]);
  EXPECT_EQ(fds[0], -1);
  char byte;
  EXPECT_EQ(::read(fds[1], &byte, 1), 0) << "the peer sees the end";
  mp4pub_CloseSocket(&fds[0]);  // -1 stays -1
  EXPECT_EQ(fds[0], -1);
  ::close(fds[1]);

  const uint32_t before = mp4pub_GetTickCount();
  mp4pub_Sleep(30);
  // Unsigned subtraction keeps the elapsed time right across a wrap of the 32-bit tick count.
  const uint32_t waited = mp4pub_GetTickCount() - before;
  EXPECT_GE(waited, 29u);
  EXPECT_LT(waited, 2000u);
}

}  // namespace
