/*
 * Tests the password sealing helpers. makeNonce and urlSafeBase64 produce the nonce, and
 * encryptedMessage seals a password in a libsodium box from the server's public key and the
 * client's secret key, both given as standard Base64 text. Fresh key pairs come from
 * crypto_box_keypair. When python3 with PyNaCl is present, that independent implementation opens
 * the result with the other halves of the pairs. Malformed keys of several kinds must make
 * encryptedMessage return nothing.
 */
#include "account/password_sealer.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

namespace norvale::account {
namespace {

// sodium_base64_encoded_len counts the terminating NUL that sodium_bin2base64 writes, so the
// string is cut by one afterwards.
std::string standardBase64(const std::uint8_t* bytes, std::size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

struct KeyPair {
  std::array<std::uint8_t, 32> pub{}, sec{};
  // sodiumReady must succeed before any libsodium call; a failure is recorded, but the key pair is
  // still generated.
  KeyPair() {
    EXPECT_TRUE(sodiumReady());
    crypto_box_keypair(pub.data(), sec.data());
  }
  std::string pubText() const { return standardBase64(pub.data(), pub.size()); }
  std::string secText() const { return standardBase64(sec.data(), sec.size()); }
};

// Runs Debian's Python with PyNaCl; the output of the script, or none when it failed.
std::optional<std::string> runPython(const std::string& script, const std::vector<std::string>& args) {
  // Each argument goes in single quotes after the script and reaches it as sys.argv[1] onward.
  // stderr is merged into the output so a Python traceback lands in the reported failure.
  std::string command = "/usr/bin/python3 -c '" + script + "'";
  for (const auto& a : args) command += " '" + a + "'";
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pclose(pipe);
  // A nonzero exit status fails the test with the captured output and yields nullopt.
  if (status != 0) {
    ADD_FAILURE() << out;
    return std::nullopt;
  }
  return out;
}

// Used only to decide whether to skip: it checks that the nacl.public module imports.
bool haveNacl() { return std::system("/usr/bin/python3 -c 'import nacl.public' >/dev/null 2>&1") == 0; }

TEST(PasswordSealer, NonceIsFreshAndEncodesAs32UrlSafeCharacters) {
  const Nonce a = makeNonce();
  const Nonce b = makeNonce();
  EXPECT_NE(a, b);
  auto text = urlSafeBase64(a);
  ASSERT_TRUE(text);
  // 32 characters with no padding means 24 bytes, and the URL-safe alphabet has no '+' or '/'.
  EXPECT_EQ(text->size(), 32u);
  EXPECT_EQ(text->find_first_of("+/="), std::string::npos);
}

TEST(PasswordSealer, PyNaClOpensWhatWeSealWithTheServersSecretKey) {
  if (!haveNacl()) GTEST_SKIP() << "/usr/bin/python3 without nacl (python3-nacl)";
  KeyPair server, client;
  const Nonce nonce = makeNonce();
  for (const std::string password : {"s3cret", "", "pässwörd with spaces and \xe2\x9c\x93"}) {
    auto sealed = encryptedMessage(password, server.pubText(), client.secText(), nonce);
    ASSERT_TRUE(sealed);
    // The sealed text is the 16-byte authenticator plus the password, in padded Base64. For
    // example, "s3cret" gives 22 bytes, so 4 * 8 = 32 characters.
    EXPECT_EQ(sealed->size(), 4 * ((16 + password.size() + 2) / 3));
    const std::string script =
        "import sys,base64\n"
        "from nacl.public import Box,PrivateKey,PublicKey\n"
        "sk=PrivateKey(base64.b64decode(sys.argv[1]))\n"
        "pk=PublicKey(base64.b64decode(sys.argv[2]))\n"
        "n=base64.urlsafe_b64decode(sys.argv[3])\n"
        "c=base64.urlsafe_b64decode(sys.argv[4])\n"
        "sys.stdout.write(base64.b16encode(Box(sk,pk).decrypt(c,n)).decode())\n";
    // The server's secret key and the client's public key open what was sealed with the other
    // halves. The keys are passed in standard Base64, the nonce and ciphertext in the URL-safe
    // form.
    auto opened = runPython(script, {server.secText(), client.pubText(), *urlSafeBase64(nonce), *sealed});
    ASSERT_TRUE(opened);
    std::string hex;
    // Upper-case hex, as base64.b16encode writes it, so raw bytes, multi-byte UTF-8 included,
    // compare exactly.
    for (unsigned char c : password) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      hex += kHex[c >> 4];
      hex += kHex[c & 15];
    }
    EXPECT_EQ(*opened, hex);
  }
}

TEST(PasswordSealer, EmptyPasswordSealsToTheAuthenticatorAlone) {
  KeyPair server, client;
  auto sealed = encryptedMessage("", server.pubText(), client.secText(), makeNonce());
  ASSERT_TRUE(sealed);
  // 16 authenticator bytes encode to 24 characters. Since 16 is one more than a multiple of 3, the
  // last two are padding.
  EXPECT_EQ(sealed->size(), 24u);
  EXPECT_EQ(sealed->substr(22), "==");
}

TEST(PasswordSealer, UnusableKeysSealNothing) {
  KeyPair server, client;
  const std::string good = server.pubText();
  std::array<std::uint8_t, 31> shortKey{};
  std::array<std::uint8_t, 33> longKey{};
  // A key whose standard text holds "+" and "/", so the URL-safe form differs.
  std::array<std::uint8_t, 32> marked{};
  marked.fill(0xfb);  // standard Base64 of 0xfb bytes is "+/v7..."
  const std::string markedText = standardBase64(marked.data(), marked.size());
  std::string markedUrl = markedText;
  for (char& c : markedUrl) c = c == '+' ? '-' : c == '/' ? '_' : c;
  // 32 key bytes encode to 44 characters ending in one '=', which is stripped here.
  std::string unpadded = good;
  while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();

  struct Case {
    const char* what;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"absent", std::nullopt},
      {"empty", std::string()},
      {"31 bytes", standardBase64(shortKey.data(), shortKey.size())},
      {"33 bytes", standardBase64(longKey.data(), longKey.size())},
      {"not Base64", std::string("this is not base64 at all!!!!!!!!!!!!!!!!!!!")},
      {"URL-safe alphabet", markedUrl},
      {"padding missing", unpadded},
      {"trailing blank", good + " "},
  };
  // Shows that the marked key fails below only because of the alphabet swap.
  ASSERT_TRUE(
      encryptedMessage("pw", markedText, client.secText(), makeNonce()));  // the marked key itself is fine
  // Each bad key is tried in both roles, with the other key valid.
  for (const auto& c : cases) {
    EXPECT_EQ(encryptedMessage("pw", c.key, client.secText(), makeNonce()), std::nullopt)
        << "server key " << c.what;
    EXPECT_EQ(encryptedMessage("pw", good, c.key, makeNonce()), std::nullopt) << "client key " << c.what;
  }
}

}  // namespace
}  // namespace norvale::account
