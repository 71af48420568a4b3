#pragma once
// Certificates made at test time with OpenSSL: a CA, leaves it issues, and
// self-signed leaves, with chosen names and validity. Used by the simulated
// cloud and by the trust tests; nothing here is for production.
//
// Threads: any; each call builds new objects.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace norvale::simcloud {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// A certificate with its private key. Copies share the OpenSSL objects.
struct Credential {
  std::shared_ptr<X509> cert;
  std::shared_ptr<EVP_PKEY> key;

  std::string certificatePem() const;
  std::string privateKeyPem() const;
  void writeCertificate(const std::filesystem::path& file) const;
  void writePrivateKey(const std::filesystem::path& file) const;
};

struct CertificateProfile {
  std::string commonName;
  std::vector<std::string> dnsNames;  // subjectAltName; empty: none
  bool isCa = false;
  // Key usage extension text ("critical,digitalSignature"); empty: the kind's
  // own (a CA signs certificates and lists, a leaf states none).
  std::string keyUsage;
  // Validity relative to now, in seconds; a negative end gives an expired one.
  long notBefore_s = -3600;
  long notAfter_s = 30L * 24 * 3600;
};

// A fresh P-256 key.
KeyPtr newKey();

// A certificate for `profile`, signed by `issuer`, or self-signed when `issuer`
// is null.
Credential issue(const CertificateProfile& profile, const Credential* issuer);

// A ready CA certificate named `name`.
Credential makeAuthority(const std::string& name);

}  // namespace norvale::simcloud
