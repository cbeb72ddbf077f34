// A fake eSCL scanner on 127.0.0.1 at a free port, serving from its own thread: scripted
// capabilities, status, job and page answers, and a record of every request it was sent.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fin_scanner::testing {

struct Reply {
  Reply(int status_code, std::string body_bytes = {}, std::string location_header = {})
      : status(status_code), body(std::move(body_bytes)), location(std::move(location_header)) {}
  int status;
  std::string body;
  std::string location;  // sent as the "Location" header when not empty
};

struct Request {
  std::string method;  // "GET", "POST", "DELETE"
  std::string path;
  std::string body;
  std::string content_type;
};

// A capabilities document: a platen and a feeder without duplex, JPEG and PDF, 150, 300 and 600
// dpi, up to US Letter.
std::string letter_capabilities();
// A status document with the given scanner state and, unless empty, feeder state.
std::string status_document(std::string_view state, std::string_view adf_state = "");

class FakeEscl {
 public:
  // Serves under the path "/eSCL": GET ScannerCapabilities and ScannerStatus, POST ScanJobs,
  // GET {job}/NextDocument and DELETE {job}, for any job path.
  FakeEscl();
  FakeEscl(const FakeEscl&) = delete;
  FakeEscl& operator=(const FakeEscl&) = delete;
  ~FakeEscl();

  int port() const;
  std::string origin() const;  // "http://127.0.0.1:{port}"
  std::string base() const;    // origin() + "/eSCL"

  void set_capabilities(Reply reply);     // default: 200 with letter_capabilities()
  void set_status(std::string document);  // default: "Idle"
  // Answers to the job requests in turn, the last one repeating. Default: 201 with the
  // Location "/eSCL/ScanJobs/1".
  void script_jobs(std::vector<Reply> replies);
  // Answers to the page requests in turn; once they are used up, 404.
  void script_pages(std::vector<Reply> replies);

  std::vector<Request> requests() const;
  // How many requests had this method and a path ending in `suffix`.
  std::size_t count(std::string_view method, std::string_view suffix) const;
  void forget_requests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fin_scanner::testing
