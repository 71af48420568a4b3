/*
 * Decides whether a server's certificate chain reaches a pinned public key. Pins come from
 * certificate files as whole DER public keys, and from "sha256//" strings as SHA-256 digests of
 * such keys. forCloud gathers both into one policy for the cloud domain, and policyForHost hands
 * that policy out per host. verifyPinnedChain then applies it during OpenSSL verification, either
 * after full chain verification or by its own walk over the certificates the server sent.
 */
#include "cloud/server_trust.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "cloud/cloud_config.h"

namespace norvale::cloud {

namespace {

PublicKeyDer keyOf(X509* cert) {
  EVP_PKEY* key = X509_get0_pubkey(cert);
  if (!key) return {};
  // The first call with a null buffer only measures the length. The second call writes through p
  // and advances it, which is why a copy of out.data() is passed.
  int n = i2d_PUBKEY(key, nullptr);
  if (n <= 0) return {};
  PublicKeyDer out(static_cast<std::size_t>(n));
  unsigned char* p = out.data();
  i2d_PUBKEY(key, &p);
  return out;
}

std::vector<std::uint8_t> digestOf(const PublicKeyDer& key) {
  std::vector<std::uint8_t> md(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  // SHA-256 yields 32 bytes, the same length pinDigest returns, so digests compare by plain vector
  // equality.
  EVP_Digest(key.data(), key.size(), md.data(), &len, EVP_sha256(), nullptr);
  md.resize(len);
  return md;
}

bool isPinned(X509* cert, const PinnedKeysPolicy& policy) {
  const PublicKeyDer key = keyOf(cert);
  if (key.empty()) return false;
  // An exact DER match is tried first; the digest is computed only when digest pins exist.
  if (std::find(policy.keys.begin(), policy.keys.end(), key) != policy.keys.end()) return true;
  if (policy.keyDigests.empty()) return false;
  const auto digest = digestOf(key);
  return std::find(policy.keyDigests.begin(), policy.keyDigests.end(), digest) != policy.keyDigests.end();
}

// True when one of the pinned keys signed `cert`.
bool signedByPinnedKey(X509* cert, const PinnedKeysPolicy& policy) {
  for (const auto& der : policy.keys) {
    const unsigned char* p = der.data();
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    // A stored key that does not parse is skipped rather than failing the whole check.
    if (!key) continue;
    const int ok = X509_verify(cert, key);
    EVP_PKEY_free(key);
    if (ok == 1) return true;
  }
  // Failed verifications leave entries on OpenSSL's error queue; clearing it keeps them out of
  // later error reports.
  ERR_clear_error();
  return false;
}

// Whether `cert` may sign certificates: a CA by its basic constraints and,
// where it states a key usage, one that includes certificate signing.
bool mayIssue(X509* cert) {
  const std::uint32_t flags = X509_get_extension_flags(cert);
  if ((flags & EXFLAG_CA) == 0) return false;
  return (flags & EXFLAG_KUSAGE) == 0 || (X509_get_key_usage(cert) & KU_KEY_CERT_SIGN) != 0;
}

// Walks from the leaf through the certificates the server sent, each link
// checked by name, signature and the issuer's right to sign certificates,
// until a certificate with a pinned key or one signed by a pinned key. Dates
// and host names are not looked at.
bool pathToPinnedKey(X509* leaf, STACK_OF(X509) * sent, const PinnedKeysPolicy& policy) {
  X509* current = leaf;
  const int count = sent ? sk_X509_num(sent) : 0;
  // Each step moves to another certificate of the sent chain; a path longer
  // than the chain would revisit one.
  for (int step = 0; step <= count + 1 && current; ++step) {
    if (isPinned(current, policy) || signedByPinnedKey(current, policy)) return true;
    X509* issuer = nullptr;
    for (int i = 0; i < count; ++i) {
      X509* candidate = sk_X509_value(sent, i);
      // Skipping the current certificate keeps a self-signed one from being chosen as its own
      // issuer.
      if (candidate == current) continue;
      if (X509_check_issued(candidate, current) != X509_V_OK || !mayIssue(candidate)) continue;
      EVP_PKEY* key = X509_get0_pubkey(candidate);
      if (key && X509_verify(current, key) == 1) {
        issuer = candidate;
        break;
      }
    }
    ERR_clear_error();
    // When no issuer is found, current becomes null, which ends the loop with false.
    current = issuer;
  }
  return false;
}

}  // namespace

RizavidarServerTrustPolicyManager::RizavidarServerTrustPolicyManager(std::string cloudDomain,
                                                                     PinnedKeysPolicy cloudPolicy)
    : domain_(std::move(cloudDomain)), policy_(std::move(cloudPolicy)) {}

// Returns a pointer into this manager, valid while the manager lives; hosts outside the cloud
// domain get null.
const PinnedKeysPolicy* RizavidarServerTrustPolicyManager::policyForHost(std::string_view host) const {
  return isCloudHost(host, domain_) ? &policy_ : nullptr;
}

std::shared_ptr<const RizavidarServerTrustPolicyManager> RizavidarServerTrustPolicyManager::forCloud(
    std::string cloudDomain, const std::filesystem::path& certificateDir, bool strict,
    const std::vector<std::string>& pins) {
  PinnedKeysPolicy policy;
  // The strict flag turns on full chain verification and host-name checking together.
  policy.checkCertificateChain = strict;
  policy.checkHostName = strict;
  std::error_code ec;
  if (std::filesystem::is_directory(certificateDir, ec)) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(certificateDir, ec))
      if (entry.is_regular_file(ec)) files.push_back(entry.path());
    // Sorting by path fixes the order of the keys regardless of the directory listing order.
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
      for (auto& k : publicKeysOfCertificateFile(f)) policy.keys.push_back(std::move(k));
  }
  for (const auto& pin : pins)
    if (auto d = pinDigest(pin)) policy.keyDigests.push_back(std::move(*d));
  return std::make_shared<const RizavidarServerTrustPolicyManager>(std::move(cloudDomain), std::move(policy));
}

std::optional<std::vector<std::uint8_t>> pinDigest(std::string_view pin) {
  constexpr std::string_view prefix = "sha256//";
  if (!pin.starts_with(prefix)) return std::nullopt;
  pin.remove_prefix(prefix.size());
  // A 32-byte digest in base64 is 44 characters ending in one '='. EVP_DecodeBlock keeps the
  // padding and reports 33 bytes, so the code demands 33 bytes and a final '=', then drops the
  // extra byte.
  if (pin.size() != 44) return std::nullopt;
  std::vector<std::uint8_t> out(33);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(pin.data()),
                                static_cast<int>(pin.size()));
  if (n != 33 || pin.substr(43) != "=") return std::nullopt;
  out.resize(32);
  return out;
}

std::vector<PublicKeyDer> publicKeysOfCertificateFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<PublicKeyDer> keys;
  BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  if (!bio) return {};
  // Reads each PEM certificate in the file in turn, stopping when the next one fails to parse.
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    auto k = keyOf(cert);
    if (!k.empty()) keys.push_back(std::move(k));
    X509_free(cert);
  }
  BIO_free(bio);
  // Only when no PEM certificate yielded a key is the whole file tried as a single DER
  // certificate.
  if (keys.empty()) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (X509* cert = d2i_X509(nullptr, &p, static_cast<long>(bytes.size()))) {
      auto k = keyOf(cert);
      if (!k.empty()) keys.push_back(std::move(k));
      X509_free(cert);
    }
  }
  // PEM reading ends by queuing an end-of-data error, which is cleared here.
  ERR_clear_error();
  return keys;
}

int verifyPinnedChain(X509_STORE_CTX* ctx, const PinnedKeysPolicy& policy) {
  X509* leaf = X509_STORE_CTX_get0_cert(ctx);
  if (!leaf) return 0;
  // In strict mode, OpenSSL's own verification must pass first, and then a pinned key must appear
  // on the chain it built.
  if (policy.checkCertificateChain) {
    if (X509_verify_cert(ctx) != 1) return 0;
    // Only the path that verified counts: a pinned certificate sent beside an
    // unrelated chain is not on it.
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx);
    for (int i = 0; chain && i < sk_X509_num(chain); ++i)
      if (isPinned(sk_X509_value(chain, i), policy)) return 1;
    X509_STORE_CTX_set_error(ctx, X509_V_ERR_CERT_UNTRUSTED);
    return 0;
  }
  if (pathToPinnedKey(leaf, X509_STORE_CTX_get0_untrusted(ctx), policy)) {
    // Resets the context's error to OK so that it agrees with the accepting return value.
    X509_STORE_CTX_set_error(ctx, X509_V_OK);
    return 1;
  }
  X509_STORE_CTX_set_error(ctx, X509_V_ERR_CERT_UNTRUSTED);
  return 0;
}

}  // namespace norvale::cloud
