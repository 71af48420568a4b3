#pragma once
// The pin of a certificate file as the cloud configuration writes it:
// "sha256//" and the Base64 of the SHA-256 of its public key (empty when the
// file holds no certificate). Computed with OpenSSL, apart from the code
// under test. Header only: the tests that use it link the cloud layer.
#include <filesystem>
#include <string>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "cloud/server_trust.h"

namespace norvale::test {

inline std::string pinOf(const std::filesystem::path& certificate) {
  const auto keys = cloud::publicKeysOfCertificateFile(certificate);
  if (keys.empty()) return {};
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(keys.front().data(), keys.front().size(), digest);
  unsigned char text[64] = {};
  EVP_EncodeBlock(text, digest, SHA256_DIGEST_LENGTH);
  return "sha256//" + std::string(reinterpret_cast<char*>(text));
}

}  // namespace norvale::test
