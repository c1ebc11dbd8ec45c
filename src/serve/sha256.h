#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tsw {

// SHA-256 of bytes given piece by piece (OpenSSL's).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  Sha256& add(const void* bytes, std::size_t size);
  Sha256& add(std::string_view text) { return add(text.data(), text.size()); }
  // A piece of text and its length, so that ("ab", "c") and ("a", "bc")
  // differ.
  Sha256& addField(std::string_view text);
  // The digest in lower-case hex; the object takes no more bytes after.
  std::string hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace tsw
