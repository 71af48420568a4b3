/*
 * Tests the property list reader and XML writer against themselves and against Python's plistlib.
 * plistlib writes XML and binary files for the reader and reads the XML the writer produces. The
 * sample covers every PlistValue kind: texts with markup characters and multi-byte UTF-8,
 * integers, reals, booleans, data, a date, and nested arrays and dicts, including empty ones.
 * Malformed XML and binary input, a binary self-reference, and texts XML cannot carry must all
 * yield nothing.
 */
#include "account/property_list.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace norvale::account {
namespace {

namespace fs = std::filesystem;

// Runs Debian's Python with the script; true when it exits 0.
bool python(const fs::path& dir, const std::string& script) {
  // The script is always named check.py, because the scripts find their sibling files by replacing
  // that name in sys.argv[0].
  const fs::path file = dir / "check.py";
  std::ofstream(file) << script;
  const std::string cmd = "/usr/bin/python3 '" + file.string() + "'";
  return std::system(cmd.c_str()) == 0;
}

PlistValue sample() {
  PlistDict inner{{"n", std::int64_t{-42}}, {"r", 2.5}, {"t", true}, {"f", false}};
  // Keys and values hold '<', '&', '>' and four-byte UTF-8, which the writer must escape or
  // encode. "lines" keeps CR, LF and tab.
  return PlistDict{{"CAM-0001", "2"},
                   {"caf\xC3\xA9 <&> \xF0\x9F\x93\xB7", "a&b<c>"},
                   {"empty", ""},
                   {"lines", "a\r\nb\tc"},
                   {"nested", inner},
                   {"list", PlistArray{"x", std::int64_t{7}, PlistArray{}, PlistDict{}}},
                   {"blob", PlistData{0, 1, 2, 250, 251}},
                   {"when", PlistDate{757382400}}};
}

TEST(PropertyListTest, XmlRoundTripsThroughOurReader) {
  auto xml = writeXmlPropertyList(sample());
  ASSERT_TRUE(xml);
  // rfind from position 0 tests that the text starts with the XML declaration.
  EXPECT_EQ(xml->rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
  auto back = readPropertyList(*xml);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, sample());
}

TEST(PropertyListTest, PlistlibReadsWhatWeWrite) {
  test::TempDir dir;
  auto xml = writeXmlPropertyList(sample());
  ASSERT_TRUE(xml);
  std::ofstream(dir.path() / "ours.plist", std::ios::binary) << *xml;
  // The script exits 0 only when the decoded dictionary equals the expected one. Otherwise print
  // returns None, so `or 1` exits with 1 after showing what was read.
  EXPECT_TRUE(python(dir.path(), R"(
import plistlib, datetime, sys
with open(sys.argv[0].replace('check.py', 'ours.plist'), 'rb') as f:
    d = plistlib.load(f)
want = {
  'CAM-0001': '2', 'caf\u00e9 <&> \U0001F4F7': 'a&b<c>', 'empty': '', 'lines': 'a\r\nb\tc',
  'nested': {'n': -42, 'r': 2.5, 't': True, 'f': False},
  'list': ['x', 7, [], {}], 'blob': bytes([0, 1, 2, 250, 251]),
  'when': datetime.datetime(2025, 1, 1, 0, 0, 0),
}
sys.exit(0 if d == want else print(d) or 1)
)"));
}

TEST(PropertyListTest, WeReadWhatPlistlibWritesInBothForms) {
  test::TempDir dir;
  ASSERT_TRUE(python(dir.path(), R"(
import plistlib, sys, os
d = {'CAM-0001': '2', 'CAM-\u00e9\U0001F4F7': 'HD', 'n': 300000, 'neg': -5, 'big': 2**40, 'r': 0.25,
     'ok': True, 'list': ['a', 1], 'blob': b'\x00\xff', 'nested': {'k': 'v'}}
base = os.path.dirname(sys.argv[0])
for name, fmt in (('xml', plistlib.FMT_XML), ('bin', plistlib.FMT_BINARY)):
    with open(os.path.join(base, name + '.plist'), 'wb') as f:
        plistlib.dump(d, f, fmt=fmt)
)"));
  // 2**40 does not fit in 32 bits, so both forms are checked with a wider integer.
  PlistValue want = PlistDict{{"CAM-0001", "2"},
                              {"CAM-\xC3\xA9\xF0\x9F\x93\xB7", "HD"},
                              {"n", std::int64_t{300000}},
                              {"neg", std::int64_t{-5}},
                              {"big", std::int64_t{1} << 40},
                              {"r", 0.25},
                              {"ok", true},
                              {"list", PlistArray{"a", std::int64_t{1}}},
                              {"blob", PlistData{0x00, 0xff}},
                              {"nested", PlistDict{{"k", "v"}}}};
  for (const char* name : {"xml.plist", "bin.plist"}) {
    SCOPED_TRACE(name);
    // readPropertyList takes no format argument, so it must tell the binary and XML files apart by
    // their content.
    auto got = readPropertyList(test::fileText(dir.path() / name));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, want);
  }
}

TEST(PropertyListTest, MalformedInputReadsAsNothing) {
  // A valid one-key document, which the third case cuts short.
  const std::string ok = *writeXmlPropertyList(PlistDict{{"a", "b"}});
  const std::string cases[] = {
      "",
      "not a plist",
      ok.substr(0, ok.size() - 10),                      // cut short
      "<plist><dict><key>a</key></dict></plist>",        // key without value
      "<plist><dict><string>a</string></dict></plist>",  // value without key
      "<plist><string>a &bogus; b</string></plist>",     // unknown entity
      "<plist><string>\xC3</string></plist>",            // broken UTF-8
      "<plist><integer>12x</integer></plist>",
      "<plist><dict/></plist>trailing",
      "bplist00",                                                       // no trailer
      std::string("bplist00\xD1\x01\x01", 11) + std::string(32, '\0'),  // zero objects
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(readPropertyList(text));
  }
  std::string deep = "<plist>";
  // Opens kMaxPlistDepth + 5 nested arrays. Whichever check trips first, the reader must return
  // nothing rather than recurse without bound.
  for (int i = 0; i < kMaxPlistDepth + 5; ++i) deep += "<array>";
  EXPECT_FALSE(readPropertyList(deep));
}

TEST(PropertyListTest, BinaryCycleIsRefused) {
  // One array (object 0) that holds itself.
  std::string b = "bplist00";
  // The marker byte for a one-element array, followed by its one-byte reference.
  b += "\xA1";
  b.push_back('\0');  // reference to object 0
  // The offset table starts at 10: after the 8-byte header, the marker and the reference.
  const std::size_t table = b.size();
  b.push_back(8);  // object 0 at offset 8
  std::string trailer(32, '\0');
  trailer[6] = 1;   // offset size
  trailer[7] = 1;   // reference size
  trailer[15] = 1;  // one object
  // The trailer's last byte holds the offset table position. The top object field stays 0, so the
  // root is the array that refers to itself.
  trailer[31] = static_cast<char>(table);
  b += trailer;
  EXPECT_FALSE(readPropertyList(b));
}

TEST(PropertyListTest, WriterRefusesTextsXmlCannotCarry) {
  // A control character such as 0x01 cannot appear in XML 1.0, and 0xFF is not valid UTF-8; either
  // one, in a value or in a key, makes the writer return nothing.
  EXPECT_FALSE(writeXmlPropertyList(PlistDict{{"a", std::string("x\x01y")}}));
  EXPECT_FALSE(writeXmlPropertyList(PlistDict{{"bad\xFF", "v"}}));
}

}  // namespace
}  // namespace norvale::account
