// A fake of the maker's feedback service on 127.0.0.1: it records every request, checks the
// signature of signed ones as the service would, and answers a scripted status and body.
#pragma once
#include <sodium.h>

#include <mutex>
#include <string>
#include <vector>

#include "fin_net/testing/fake_server.hpp"
#include "fin_service/signing.hpp"

namespace fin_service::testing {

struct Received {
  std::string path;
  std::string body;
  httplib::Headers headers;
  bool signed_ok = false;  // the x-bw-signature verifies against x-bw-install

  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "(none)" : it->second;
  }
};

class FakeService {
 public:
  FakeService() {
    for (const char* path : {"/v1/usage", "/v1/feedback", "/v1/notice"}) {
      server_.server().Post(path, [this](const httplib::Request& req, httplib::Response& res) {
        const std::lock_guard lock(mutex_);
        received_.push_back({req.path, req.body, req.headers, verifies(req)});
        res.status = status_;
        if (!reply_.empty()) res.set_content(reply_, "application/json");
      });
    }
    server_.start();
  }

  std::string base() const { return server_.url(""); }

  void answer(int status, std::string reply = "") {
    const std::lock_guard lock(mutex_);
    status_ = status;
    reply_ = std::move(reply);
  }
  std::vector<Received> received() {
    const std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  // Rebuilds the signed text "{label}.{install}.{timestamp}.{body}" and checks it.
  static bool verifies(const httplib::Request& req) {
    const std::string install = req.get_header_value("x-bw-install");
    const std::string stamp = req.get_header_value("x-bw-timestamp");
    const std::string sig_hex = req.get_header_value("x-bw-signature");
    unsigned char pk[32];
    unsigned char sig[64];
    std::size_t n = 0;
    if (sodium_hex2bin(pk, sizeof pk, install.data(), install.size(), nullptr, &n, nullptr) != 0 ||
        n != 32)
      return false;
    if (sodium_hex2bin(sig, sizeof sig, sig_hex.data(), sig_hex.size(), nullptr, &n, nullptr) !=
            0 ||
        n != 64)
      return false;
    const std::string text = std::string(fin_service::feedback::signing_label) + "." + install +
                             "." + stamp + "." + req.body;
    return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(text.data()),
                                       text.size(), pk) == 0;
  }

  std::mutex mutex_;
  std::vector<Received> received_;
  int status_ = 200;
  std::string reply_;
  fin_net::testing::FakeServer server_;  // last: stops before what its handlers use goes
};

}  // namespace fin_service::testing
