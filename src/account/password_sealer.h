#pragma once
// Sealing of passwords for the account service: a libsodium box from the
// challenge's key pair and a fresh nonce, in URL-safe Base64.
//
// The challenge's keys are standard Base64 with padding and must decode to
// exactly 32 bytes each; anything else seals nothing (the caller then sends
// the empty text, and the service refuses).
//
// Threads: any; no shared state besides libsodium's own initialisation.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norvale::account {

inline constexpr std::size_t kNonceBytes = 24;
using Nonce = std::array<std::uint8_t, kNonceBytes>;

// Whether libsodium is ready; initialises it on the first call.
bool sodiumReady();

// A fresh random nonce of the box nonce size.
Nonce makeNonce();

// Bytes as libsodium's URL-safe Base64 with "=" padding; none when encoding fails.
std::optional<std::string> urlSafeBase64(std::span<const std::uint8_t> bytes);

// A 32-byte box key from standard Base64 with padding; none when the text is
// not exactly that.
std::optional<std::array<std::uint8_t, 32>> decodeBoxKey(std::string_view base64);

// The sealed message (authenticator then ciphertext) in URL-safe Base64;
// none when a key is absent or unusable or the box fails.
std::optional<std::string> encryptedMessage(std::string_view message,
                                            const std::optional<std::string>& serverPubKey,
                                            const std::optional<std::string>& clientSecretKey,
                                            const Nonce& nonce);

}  // namespace norvale::account
