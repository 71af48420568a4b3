// Profile files, the file log and the keyed scrambling.
#include "p2p/profile_file.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "p2p/crc_scramble.h"
#include "support/temp_dir.h"

namespace norvale::p2p {
namespace {

namespace fs = std::filesystem;

// Reads a whole file into a string for exact comparison.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// call reads it.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// The profile lives in one folder, the temporary folder is another: writers
// must leave nothing behind in either, and touch nothing else.
class ProfileFile : public ::testing::Test {
 protected:
  // TMPDIR is pointed at a private folder so tests can count what writers leave there. The earlier
  // value is saved for TearDown.
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    had_tmpdir_ = old != nullptr;
    if (had_tmpdir_) old_tmpdir_ = old;
    setenv("TMPDIR", tmp_.path().c_str(), 1);
    file_ = home_.path() / "device.conf";
    // The tests below depend on these exact bytes: a comment line, an indented key with spaces
    // around '=', a blank line, then a second section.
    Write(file_, "# settings\n[Net]\n  Port = 32108\nName=cam one\n\n[Log]\nlevel = 2\n");
  }
  // Restores TMPDIR as it was, unsetting it if it was absent, so later tests in the process see
  // the original environment.
  void TearDown() override {
    if (had_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // Counts only the folder's direct entries, without recursing.
  size_t Entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
  }
  test::TempDir home_;
  test::TempDir tmp_;
  fs::path file_;
  bool had_tmpdir_ = false;
  std::string old_tmpdir_;
};

// Section and key match ignoring case, and spaces around the key and '=' are skipped. A found item
// returns 1, an absent one 0, and an unreadable file -1. A key is searched only inside its own
// section, so Port under Log gives 0.
TEST_F(ProfileFile, ReadsItemsAndSections) {
  int port = 0;
  EXPECT_EQ(GetProfileItem(file_.c_str(), "net", "PORT", "%d", &port), 1);
  EXPECT_EQ(port, 32108);
  EXPECT_EQ(GetProfileItem(file_.c_str(), "Net", "missing", "%d", &port), 0);
  EXPECT_EQ(GetProfileItem(file_.c_str(), "Log", "Port", "%d", &port), 0);
  EXPECT_EQ(GetProfileItem((home_.path() / "absent").c_str(), "Net", "Port", "%d", &port), -1);
  char out[64];
  // Each item comes out as "section key value" with a newline, in file order.
  EXPECT_EQ(GetProfileSection(file_.c_str(), "Net", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "Net Port 32108\nNet Name cam one\n");
  char small[12];
  EXPECT_EQ(GetProfileSection(file_.c_str(), "Net", small, sizeof(small)), 1);
  // A 12-byte buffer holds 11 characters of the listing plus the terminator.
  EXPECT_EQ(std::string(small), "Net Port 32");  // cut, terminated
  EXPECT_EQ(GetProfileSection(file_.c_str(), "Video", out, sizeof(out)), 0);
}

// Rewriting a key replaces its line with the key as given and no spaces ("port=40000"). A new key
// goes just before the next section header, after any blank line, and a new section is appended at
// the end.
TEST_F(ProfileFile, WritesInPlaceBeforeTheNextSectionOrInANewSection) {
  ASSERT_EQ(WriteProfileItem(file_.c_str(), "Net", "port", "%d", 40000), 0);
  ASSERT_EQ(WriteProfileItem(file_.c_str(), "Net", "Mode", "%s", "relay"), 0);
  ASSERT_EQ(WriteProfileItem(file_.c_str(), "Log", "file", "%s", "p2p.log"), 0);
  ASSERT_EQ(WriteProfileItem(file_.c_str(), "Video", "fps", "%d", 15), 0);
  EXPECT_EQ(Read(file_),
            "# settings\n[Net]\nport=40000\nName=cam one\n\nMode=relay\n[Log]\nlevel = 2\nfile=p2p.log\n"
            "[Video]\nfps=15\n");
  // Removal also ignores case and drops the whole line, leaving the blank line in place.
  ASSERT_EQ(RemoveProfileItem(file_.c_str(), "net", "name"), 0);
  EXPECT_EQ(Read(file_),
            "# settings\n[Net]\nport=40000\n\nMode=relay\n[Log]\nlevel = 2\nfile=p2p.log\n[Video]\nfps=15\n");
  // Only device.conf remains and the temporary folder is empty, so the writers leave no copies
  // behind.
  EXPECT_EQ(Entries(home_.path()), 1u);
  EXPECT_EQ(Entries(tmp_.path()), 0u);
  // Writers report a missing file as -2, unlike GetProfileItem's -1.
  EXPECT_EQ(WriteProfileItem((home_.path() / "absent").c_str(), "Net", "a", "%d", 1), -2);
  EXPECT_EQ(RemoveProfileItem((home_.path() / "absent").c_str(), "Net", "a"), -2);
}

// With TMPDIR naming a folder that does not exist, both writers fail with -1 and the file keeps
// its bytes.
TEST_F(ProfileFile, TemporaryFolderThatCannotBeWrittenFails) {
  setenv("TMPDIR", (home_.path() / "no-such-folder").c_str(), 1);
  const std::string before = Read(file_);
  EXPECT_EQ(WriteProfileItem(file_.c_str(), "Net", "port", "%d", 1), -1);
  EXPECT_EQ(RemoveProfileItem(file_.c_str(), "Net", "port"), -1);
  EXPECT_EQ(Read(file_), before);
}

// A copy cut short (a file-size limit stands in for a full disk) must never
// take the place of the file.
TEST_F(ProfileFile, CopyThatCannotBeWrittenInFullLeavesTheFile) {
  // About a hundred lines of roughly 28 bytes each, far beyond the 512-byte limit set below.
  std::string text = "[Net]\nport=1\n";
  for (int i = 0; i < 100; ++i) text += "key" + std::to_string(i) + "=a value of some length\n";
  Write(file_, text);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 512;
  // Ignoring SIGXFSZ turns a write past the limit into a failed call instead of a killed process.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int written = WriteProfileItem(file_.c_str(), "Net", "port", "%d", 2);
  const int removed = RemoveProfileItem(file_.c_str(), "Net", "port");
  // The limit and handler are restored before checking, so test output and later tests can write
  // freely.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  // A copy cut short reports -2, the same code as a missing file, and neither the file nor the
  // temporary folder changes.
  EXPECT_EQ(written, -2);
  EXPECT_EQ(removed, -2);
  EXPECT_EQ(Read(file_), text);
  EXPECT_EQ(Entries(tmp_.path()), 0u);
}

// One file is created in the given folder, named with four digits and ".log". Each line starts
// with a bracketed timestamp and "Loging - ".
TEST_F(ProfileFile, LogAppendsOneBoundedLinePerCall) {
  PPPP_Log(home_.path().c_str(), "connect %s in %d ms", "ABC-123456-DEFGH", 40);
  PPPP_Log(home_.path().c_str(), "%s", std::string(600, 'x').c_str());
  std::vector<fs::path> logs;
  for (const auto& e : fs::directory_iterator(home_.path())) {
    if (e.path().extension() == ".log") logs.push_back(e.path());
  }
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(std::regex_match(logs[0].filename().string(), std::regex(R"(\d{4}\.log)")));
  std::ifstream in(logs[0]);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_TRUE(std::regex_match(
      first, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]Loging - connect ABC-123456-DEFGH in 40 ms)")))
      << first;
  // The 600-character message ends up as a 255-character line.
  EXPECT_EQ(second.size(), 255u);
  // Reset straight away so later calls log again.
  PPPP_LOG_OFF = 1;
  PPPP_Log(home_.path().c_str(), "silent");
  PPPP_LOG_OFF = 0;
  EXPECT_EQ(Read(logs[0]).find("silent"), std::string::npos);
}

// Encoding adds 4 bytes: 16 in gives 20 out. The wrong key or one flipped bit makes decoding
// return -1.
TEST(KeyedScrambling, RoundTripAndKeyCheck) {
  const uint8_t record[16] = {0, 2, 0x6C, 0x7D, 0x14, 1, 0xA8, 0xC0};
  uint8_t scrambled[20];
  ASSERT_EQ(PPPP_CRCEnc(record, 16, scrambled, sizeof(scrambled), "secret"), 20);
  EXPECT_NE(std::memcmp(scrambled, record, 16), 0);
  uint8_t plain[24] = {};
  ASSERT_EQ(PPPP_CRCDec(scrambled, 20, plain, sizeof(plain), "secret"), 16);
  EXPECT_EQ(std::memcmp(plain, record, 16), 0);
  EXPECT_EQ(PPPP_CRCDec(scrambled, 20, plain, sizeof(plain), "other"), -1);
  scrambled[3] ^= 0x40;
  EXPECT_EQ(PPPP_CRCDec(scrambled, 20, plain, sizeof(plain), "secret"), -1);
  // 19 bytes is one short of the 20 the encoder needs for 16 input bytes.
  EXPECT_EQ(PPPP_CRCEnc(record, 16, scrambled, 19, "secret"), -1);
  EXPECT_EQ(PPPP_CRCDec(scrambled, 20, plain, 15, "secret"), -1);
  // Three bytes is shorter than the 4 bytes encoding adds, so it is refused.
  EXPECT_EQ(PPPP_CRCDec(scrambled, 3, plain, sizeof(plain), "secret"), -1);
}

// Empty input gives an empty string and 0, and eight characters fit an 8-byte buffer. A
// 24-character input into 4 bytes returns -1.
TEST(KeyedScrambling, DecodeStringStopsAtItsMaximum) {
  char out[8];
  EXPECT_EQ(PPPP_DecodeString("", out, sizeof(out)), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(PPPP_DecodeString("ABCDEFGH", out, sizeof(out)), 0);
  EXPECT_EQ(PPPP_DecodeString("ABCDEFGHABCDEFGHABCDEFGH", out, 4), -1);
}

}  // namespace
}  // namespace norvale::p2p
