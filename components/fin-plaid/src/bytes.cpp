// bytes.cpp: libsodium's random source and Base64.
#include "bytes.hpp"

#include <stdexcept>
#include <vector>

#include <sodium.h>

namespace fin_plaid::bytes {

namespace {

void ready() {
  // sodium_init is safe to call again; below zero only when the system gives no randomness.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

}  // namespace

std::string random_hex(std::size_t count) {
  ready();
  std::vector<unsigned char> raw(count);
  randombytes_buf(raw.data(), raw.size());
  std::string out(count * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), raw.data(), raw.size());
  out.pop_back();
  return out;
}

std::string base64(std::string_view data) {
  ready();
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_encoded_len(data.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()),
                    data.size(), kVariant);
  out.resize(out.size() - 1);  // the closing zero
  return out;
}

}  // namespace fin_plaid::bytes
