/*
 * Builds X.509 certificates and EC keys with OpenSSL for test use. newKey makes a P-256 key. issue
 * fills a fresh v3 certificate from a CertificateProfile and signs it with the issuer's key, or
 * with its own key when there is no issuer. makeAuthority wraps issue to make a one-year
 * self-signed CA. Credential holds the result in shared pointers and renders it as PEM through an
 * in-memory BIO, which the write methods put into files. Failures in key generation, extension
 * parsing, signing or writing throw std::runtime_error.
 */
#include "simcloud/cert_forge.h"

#include <fstream>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace norvale::simcloud {

namespace {

// Takes ownership of a memory BIO: copies everything written to it into a string, then frees it,
// so callers must not touch the BIO afterwards.
std::string bioText(BIO* bio) {
  BUF_MEM* mem = nullptr;
  BIO_get_mem_ptr(bio, &mem);
  std::string out(mem->data, mem->length);
  BIO_free(bio);
  return out;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The issuer certificate is set in the context so that extensions which read it, such as key
  // identifiers, can be built. For a self-signed certificate, issuer and subject are the same
  // object.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  // Unparseable extension text, for example a misspelt key usage, aborts the whole issue() call
  // here.
  if (!ext) throw std::runtime_error("certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
  // The file is truncated, so an existing file is replaced. The stream state is checked only after
  // writing, which catches both a failed open and a failed write.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

KeyPtr newKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("key generation");
  return KeyPtr(key);
}

Credential issue(const CertificateProfile& profile, const Credential* issuer) {
  KeyPtr key = newKey();
  X509Ptr cert(X509_new());
  // Version value 2 means an X.509 v3 certificate, which is needed for the extensions added below.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit of the first byte keeps the 128-bit serial positive when read as a DER
  // integer.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Both times are offsets in seconds from now. With the defaults -3600 and 30 days, the
  // certificate is valid from an hour ago until a month ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), profile.notBefore_s);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), profile.notAfter_s);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(profile.commonName.c_str()), -1, -1, 0);
  // Without an issuer, the certificate names itself as issuer and, further down, signs with its
  // own new key.
  X509* issuerCert = issuer ? issuer->cert.get() : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert));
  if (profile.isCa) {
    addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    // A CA with no keyUsage text gets certificate and CRL signing. A leaf gets the key usage
    // extension only when the profile supplies one.
    addExtension(cert.get(), issuerCert, NID_key_usage,
                 profile.keyUsage.empty() ? "critical,keyCertSign,cRLSign" : profile.keyUsage);
  } else {
    addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth");
    if (!profile.keyUsage.empty()) addExtension(cert.get(), issuerCert, NID_key_usage, profile.keyUsage);
  }
  addExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
  if (!profile.dnsNames.empty()) {
    std::string san;
    // Names are joined as "DNS:a,DNS:b", so dnsNames {"*.x.test", "x.test"} gives
    // "DNS:*.x.test,DNS:x.test".
    for (const auto& n : profile.dnsNames) san += (san.empty() ? "DNS:" : ",DNS:") + n;
    addExtension(cert.get(), issuerCert, NID_subject_alt_name, san);
  }
  EVP_PKEY* signer = issuer ? issuer->key.get() : key.get();
  if (X509_sign(cert.get(), signer, EVP_sha256()) <= 0) throw std::runtime_error("certificate signing");
  Credential out;
  // Ownership moves from the unique pointers into shared pointers with the same deleters, so
  // copies of the Credential share one certificate and key.
  out.cert = std::shared_ptr<X509>(cert.release(), X509Free{});
  out.key = std::shared_ptr<EVP_PKEY>(key.release(), KeyFree{});
  return out;
}

Credential makeAuthority(const std::string& name) {
  CertificateProfile profile;
  profile.commonName = name;
  profile.isCa = true;
  // notBefore keeps the profile default of an hour ago, so the CA is valid from then for 365 days.
  profile.notAfter_s = 365L * 24 * 3600;
  return issue(profile, nullptr);
}

std::string Credential::certificatePem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert.get());
  return bioText(bio);
}

std::string Credential::privateKeyPem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  return bioText(bio);
}

void Credential::writeCertificate(const std::filesystem::path& file) const {
  writeFile(file, certificatePem());
}
void Credential::writePrivateKey(const std::filesystem::path& file) const {
  writeFile(file, privateKeyPem());
}

}  // namespace norvale::simcloud
