/*
 * Wraps an OpenSSL digest context to hash data given in pieces: the constructor starts it, add and
 * addField feed it, and hex ends it, so hex is called once and last.
 */
#include "serve/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tsw {

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  context_->md = EVP_MD_CTX_new();
  if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_->md); }

Sha256& Sha256::add(const void* bytes, std::size_t size) {
  // An empty piece changes nothing, and its pointer may be null.
  if (size > 0) EVP_DigestUpdate(context_->md, bytes, size);
  return *this;
}

Sha256& Sha256::addField(std::string_view text) {
  // ("ab", "c") is hashed as "2:ab1:c" and ("a", "bc") as "1:a2:bc".
  add(std::to_string(text.size()) + ":");
  return add(text);
}

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context_->md, digest, &size);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

}  // namespace tsw
