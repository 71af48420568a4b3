#pragma once
// Server trust for cloud hosts: which policy a host gets, and the OpenSSL
// check that enforces a pinned policy inside the TLS handshake.
//
// Every host whose name ends in the cloud domain (isCloudHost: a suffix test,
// case aside, so the bare domain matches too) gets the pinned policy: the server must prove a
// path from its leaf to a pinned public key. With `strict` off the path is
// checked by signatures only (dates and names are not), which accepts an
// expired or misnamed chain of our own PKI but never a leaf that merely
// travels beside a pinned certificate, nor one signed by a certificate that
// may not sign certificates (every issuer on the path is a CA by its basic
// constraints, with certificate signing in its key usage where it has one). With `strict` on the chain must
// also pass the standard evaluation against the trust store, a pinned key must lie on the verified path, and
// the host name must match. Any other host gets the standard evaluation only. Evaluation is never switched
// off.
//
// Immutable after construction; safe to share between threads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct x509_store_ctx_st X509_STORE_CTX;

namespace norvale::cloud {

// A public key as DER SubjectPublicKeyInfo bytes.
using PublicKeyDer = std::vector<std::uint8_t>;

struct PinnedKeysPolicy {
  // Whole keys (from certificate files); these can also check a signature
  // by a pinned key whose certificate the server did not send.
  std::vector<PublicKeyDer> keys;
  // SHA-256 digests of SubjectPublicKeyInfo (from "sha256//<Base64>" pins).
  std::vector<std::vector<std::uint8_t>> keyDigests;
  bool checkCertificateChain = false;  // standard evaluation as well
  bool checkHostName = false;
};

class RizavidarServerTrustPolicyManager {
 public:
  // One entry: the key "*." + `cloudDomain` with `cloudPolicy`.
  RizavidarServerTrustPolicyManager(std::string cloudDomain, PinnedKeysPolicy cloudPolicy);

  // The pinned policy for a cloud host, none for any other host (standard
  // evaluation). An empty domain matches nothing.
  const PinnedKeysPolicy* policyForHost(std::string_view host) const;

  const std::string& cloudDomain() const { return domain_; }

  // The table of the cloud's trust: the public keys of every certificate file
  // in `certificateDir` (PEM, several per file allowed, or DER), checked
  // strictly or not. A missing directory gives no keys, which fails every
  // cloud host closed.
  // `pins` are "sha256//<Base64>" texts added to those keys.
  static std::shared_ptr<const RizavidarServerTrustPolicyManager> forCloud(
      std::string cloudDomain, const std::filesystem::path& certificateDir, bool strict,
      const std::vector<std::string>& pins = {});

 private:
  std::string domain_;
  PinnedKeysPolicy policy_;
};

// The digest of a "sha256//<Base64>" pin; none when the text is not one.
std::optional<std::vector<std::uint8_t>> pinDigest(std::string_view pin);

// The public keys of the certificates in one file (PEM or DER); empty when the
// file holds none.
std::vector<PublicKeyDer> publicKeysOfCertificateFile(const std::filesystem::path& file);

// The check run for a pinned host in OpenSSL's certificate verification.
// Returns 1 to accept and 0 to refuse (then the store context carries the
// reason). The leaf and the chain the server sent come from `ctx`.
int verifyPinnedChain(X509_STORE_CTX* ctx, const PinnedKeysPolicy& policy);

}  // namespace norvale::cloud
