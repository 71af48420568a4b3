/*
 * Checks the low-level wire helpers directly. It covers the CRC32C and the string hash behind the
 * C hash map, and the map's growth, lookup, removal and iteration, including a round trip run from
 * C. It also covers MD5 over buffers and files, and RC4 against known vectors. Each map test
 * builds and frees its own map, and each cipher case builds its own state.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/wire/hashmapC.h"
#include "session/wire/md5.h"
#include "session/wire/rc4.h"
#include "support/temp_dir.h"

// Defined in a C source, so the declaration needs C linkage to link.
extern "C" int hashmapCRoundTripFromC(void);

namespace {

// Writes two lowercase hex digits per byte; the buffer holds three chars to leave room for
// snprintf's terminator.
std::string hex(const unsigned char* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

TEST(Crc32C, StartsAtZeroWithoutFinalInversion) {
  EXPECT_EQ(crc32C(reinterpret_cast<const unsigned char*>("abc"), 3), 0xCA6598D0u);
  EXPECT_EQ(crc32C(reinterpret_cast<const unsigned char*>(""), 0), 0u);
  // The key "abc" lands in bucket 122 of a 256-slot table, and an empty key hashes to 0.
  EXPECT_EQ(hashmapC_hash_int("abc", 256), 122u);
  EXPECT_EQ(hashmapC_hash_int("", 256), 0u);
}

// A non-zero result is the number of the step in the C round trip that failed.
TEST(HashmapC, WorksFromC) { EXPECT_EQ(hashmapCRoundTripFromC(), 0); }

// The map keeps the value pointers, so values must outlive it. After the 129th key the table
// reports 512 slots, and every earlier key must still find its own value.
TEST(HashmapC, GrowsWhenHalfFullAndKeepsEveryKey) {
  hashmapC_map* m = hashmapC_new();
  ASSERT_NE(m, nullptr);
  std::vector<std::string> keys;
  for (int i = 0; i < 129; ++i) keys.push_back("DEV-" + std::to_string(i));
  int values[129];
  for (int i = 0; i < 128; ++i) {
    values[i] = i;
    ASSERT_EQ(hashmapC_put(m, keys[i].c_str(), &values[i]), 0);
  }
  values[128] = 128;
  ASSERT_EQ(hashmapC_put(m, keys[128].c_str(), &values[128]), 0);
  EXPECT_EQ(m->table_size, 512);
  EXPECT_EQ(hashmapC_length(m), 129);
  for (int i = 0; i < 129; ++i) {
    void* v = nullptr;
    ASSERT_EQ(hashmapC_get(m, keys[i].c_str(), &v), 0) << keys[i];
    EXPECT_EQ(*static_cast<int*>(v), i);
  }
  hashmapC_free(m);
}

TEST(HashmapC, NinthKeyOfOneChainGrowsTheTable) {
  hashmapC_map* m = hashmapC_new();
  std::vector<std::string> same;
  // Tries k0, k1, ... until it has nine keys that all hash to bucket 7 of 256, piling them onto
  // one chain.
  for (int i = 0; same.size() < 9; ++i) {
    std::string k = "k" + std::to_string(i);
    if (hashmapC_hash_int(k.c_str(), 256) == 7) same.push_back(k);
  }
  for (int i = 0; i < 8; ++i) ASSERT_EQ(hashmapC_put(m, same[i].c_str(), nullptr), 0);
  EXPECT_EQ(m->table_size, 256);
  // Eight keys on one chain leave 256 slots; the ninth grows the table to 512 even though it is
  // nearly empty.
  ASSERT_EQ(hashmapC_put(m, same[8].c_str(), nullptr), 0);
  EXPECT_EQ(m->table_size, 512);
  for (const auto& k : same) {
    void* v;
    EXPECT_EQ(hashmapC_get(m, k.c_str(), &v), 0) << k;
  }
  hashmapC_free(m);
}

TEST(HashmapC, RemoveGetOneIterateAndEmptyCases) {
  hashmapC_map* m = hashmapC_new();
  // v starts out pointing at itself, so the next check proves that get_one sets it to null on an
  // empty map.
  void* v = &v;
  int cursor = 0;
  EXPECT_EQ(hashmapC_get_one(m, &cursor, &v), -3);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(hashmapC_iterate(
                m, [](void*, void*) { return 0; }, nullptr),
            -3);
  // A null map has length 0.
  EXPECT_EQ(hashmapC_length(nullptr), 0);
  int a = 1, b = 2;
  hashmapC_put(m, "a", &a);
  hashmapC_put(m, "b", &b);
  EXPECT_EQ(hashmapC_remove(m, "a"), 0);
  // Removing the same key a second time reports -3, and a failed get also sets its output to null.
  EXPECT_EQ(hashmapC_remove(m, "a"), -3);
  v = &v;
  EXPECT_EQ(hashmapC_get(m, "a", &v), -3);
  EXPECT_EQ(v, nullptr);
  cursor = 0;
  ASSERT_EQ(hashmapC_get_one(m, &cursor, &v), 0);
  EXPECT_EQ(v, &b);
  // get_one leaves the cursor on the slot it found, which is the bucket of "b" in 256 slots; one
  // step past it there is nothing left.
  EXPECT_EQ(static_cast<uint32_t>(cursor), hashmapC_hash_int("b", 256));
  ++cursor;
  EXPECT_EQ(hashmapC_get_one(m, &cursor, &v), -3);
  int sum = 0;
  EXPECT_EQ(hashmapC_iterate(
                m,
                [](void* arg, void* val) {
                  *static_cast<int*>(arg) += *static_cast<int*>(val);
                  return 0;
                },
                &sum),
            0);
  EXPECT_EQ(sum, 2);
  // A non-zero callback result comes back from iterate, here 5.
  EXPECT_EQ(hashmapC_iterate(
                m, [](void*, void*) { return 5; }, nullptr),
            5);
  hashmapC_free(m);
}

struct Md5Case {
  const char* input;
  const char* digest;
};

TEST(Md5, Rfc1321Suite) {
  // Known digests of the standard MD5 test strings, each compared as lowercase hex.
  const Md5Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    unsigned char out[16];
    ASSERT_EQ(UTI_md5(reinterpret_cast<const unsigned char*>(c.input),
                      static_cast<unsigned>(std::strlen(c.input)), out),
              0);
    EXPECT_EQ(hex(out, 16), c.digest) << c.input;
  }
  unsigned char out[16];
  // A null input or a null output gives -1.
  EXPECT_EQ(UTI_md5(nullptr, 0, out), -1);
  EXPECT_EQ(UTI_md5(reinterpret_cast<const unsigned char*>("a"), 1, nullptr), -1);
}

TEST(Md5, FileDigestAsText) {
  norvale::test::TempDir dir;
  const auto path = (dir.path() / "abc.txt").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("abc", f);
  std::fclose(f);
  char text[33];
  // 32 hex digits plus a terminator need 33 chars. MD5File returns 1 on success and 0 when the
  // file cannot be read.
  ASSERT_EQ(MD5File(path.c_str(), text), 1);
  EXPECT_STREQ(text, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MD5File((dir.path() / "missing").c_str(), text), 0);
}

TEST(Rc4, StandardVectorsAndRoundTrip) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"},
               {"Wiki", "pedia", "1021bf0420"},
               {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"}};
  for (const auto& c : cases) {
    rc4_state st;
    // rc4_ks builds the state from the key text, without its terminator.
    rc4_ks(&st, reinterpret_cast<const uint8_t*>(c.key), static_cast<int>(std::strlen(c.key)));
    std::vector<uint8_t> buf(c.plain, c.plain + std::strlen(c.plain));
    rc4_encrypt(&st, buf.data(), buf.data(), static_cast<int>(buf.size()));
    EXPECT_EQ(hex(buf.data(), buf.size()), c.cipher) << c.key;
    rc4_decrypt(&st, buf.data(), buf.data(), static_cast<int>(buf.size()));
    EXPECT_EQ(std::string(buf.begin(), buf.end()), c.plain);
  }
  // RFC 6229, 40-bit key 0x0102030405, key stream at offset 0.
  const uint8_t key[] = {1, 2, 3, 4, 5};
  rc4_state st;
  rc4_ks(&st, key, 5);
  uint8_t zero[16] = {};
  // Encrypting zeros leaves the raw key stream in the buffer.
  rc4_encrypt(&st, zero, zero, 16);
  EXPECT_EQ(hex(zero, 16), "b2396305f03dc027ccc3524a0a1118a8");
}

}  // namespace
