// A minisign key pair made by Debian's minisign tool, signing files for the tests, so the
// verifier is checked against an outside signer.
#pragma once
#include <sodium.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "fin_core/testing/temp_folder.hpp"

namespace fin_service::testing {

inline std::string to_base64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating zero
  return out;
}

class MinisignSigner {
 public:
  MinisignSigner() {
    run("minisign -G -f -W -p '" + pub().string() + "' -s '" + key().string() + "'");
  }

  // The public key file's text, and its Base64 as the build's update key carries it.
  std::string public_key_file() const { return fin_core::testing::read_file(pub()); }
  std::string update_key() const { return to_base64(public_key_file()); }

  // The signature file's text for `file`: prehashed ("ED") unless `legacy` ("Ed").
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::string& trusted_comment = "timestamp:1 file:package") const {
    const auto sig = folder_ / "out.minisig";
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + key().string() + "' -m '" +
        file.string() + "' -x '" + sig.string() + "' -t '" + trusted_comment + "'");
    return fin_core::testing::read_file(sig);
  }

 private:
  static void run(const std::string& command) {
    if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0)
      throw std::runtime_error("minisign failed: " + command);
  }
  std::filesystem::path pub() const { return folder_ / "key.pub"; }
  std::filesystem::path key() const { return folder_ / "key.key"; }

  fin_core::testing::TempFolder folder_;
};

}  // namespace fin_service::testing
