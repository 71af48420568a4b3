/*
 * Seals a message with a libsodium box built from a Base64 server public key and client secret
 * key, then encodes the result as URL-safe Base64. Keys must decode to exactly 32 bytes. libsodium
 * is initialised once on first use, and the decoded secret key is wiped after sealing.
 */
#include "account/password_sealer.h"

#include <vector>

#include <sodium.h>

namespace norvale::account {

// Ties the header's nonce size and the 32-byte key arrays to libsodium's constants at compile
// time.
static_assert(kNonceBytes == crypto_box_NONCEBYTES);
static_assert(crypto_box_PUBLICKEYBYTES == 32 && crypto_box_SECRETKEYBYTES == 32);

bool sodiumReady() {
  // A function-local static, so sodium_init runs once even when the first calls come from several
  // threads at the same time.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

Nonce makeNonce() {
  Nonce nonce{};
  sodiumReady();
  randombytes_buf(nonce.data(), nonce.size());
  return nonce;
}

std::optional<std::string> urlSafeBase64(std::span<const std::uint8_t> bytes) {
  const std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE);
  std::string out(size, '\0');
  if (!sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE))
    return std::nullopt;
  // The encoded length counts the terminating NUL: 3 bytes give 4 characters plus the NUL, so a
  // size of 5 is cut to 4.
  out.resize(size - 1);  // the terminator
  return out;
}

std::optional<std::array<std::uint8_t, 32>> decodeBoxKey(std::string_view base64) {
  std::array<std::uint8_t, 32> key{};
  std::size_t length = 0;
  // No ignored characters and no trailing rest: the whole text must decode,
  // and a longer key overflows the buffer and fails too.
  if (sodium_base642bin(key.data(), key.size(), base64.data(), base64.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != key.size()) {
    // Wipes any partly decoded bytes before failing.
    sodium_memzero(key.data(), key.size());
    return std::nullopt;
  }
  return key;
}

std::optional<std::string> encryptedMessage(std::string_view message,
                                            const std::optional<std::string>& serverPubKey,
                                            const std::optional<std::string>& clientSecretKey,
                                            const Nonce& nonce) {
  if (!serverPubKey || !clientSecretKey || !sodiumReady()) return std::nullopt;
  auto publicKey = decodeBoxKey(*serverPubKey);
  if (!publicKey) return std::nullopt;
  auto secretKey = decodeBoxKey(*clientSecretKey);
  if (!secretKey) return std::nullopt;
  // Room for the 16-byte authenticator followed by the ciphertext: an 8-byte password seals to 24
  // bytes, which encode to 32 characters.
  std::vector<std::uint8_t> sealed(crypto_box_MACBYTES + message.size());
  const int rc = crypto_box_easy(sealed.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                 message.size(), nonce.data(), publicKey->data(), secretKey->data());
  // The secret key is wiped before the result is checked, so it is cleared on failure too.
  sodium_memzero(secretKey->data(), secretKey->size());
  if (rc != 0) return std::nullopt;
  return urlSafeBase64(sealed);
}

}  // namespace norvale::account
