// osprey_ai.cpp: see osprey_ai.hpp.
#include "osprey_ai.hpp"

#include <algorithm>
#include <exception>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "build_info.hpp"
#include "feedback.hpp"
#include "fin_ai/http_body.hpp"
#include "fin_ai/task.hpp"
#include "fin_app/ai/ospreyai.hpp"
#include "fin_log/log.hpp"
#include "fin_net/curl_client.hpp"
#include "fin_service/signing.hpp"
#include "services.hpp"

namespace marlow_desktop_lib::osprey_ai {

namespace {

// Carries a model task to the cloud service and brings its text back. OspreyCloud looks the task
// up and gives it to a CloudClient, which make() builds over an HttpTransport and an
// InstallSigner. exchange() turns one client request into one HTTP call with limits on time and
// size. Failures are plain text inside the transport and become the router's codes in
// complete_task.
constexpr std::string_view kLogTarget = "osprey_ai";
constexpr std::chrono::milliseconds kLimit{20'000};
constexpr std::chrono::milliseconds kConnectLimit{5'000};

tl::expected<fin_ai::cloud::HttpResponse, std::string> exchange(
    fin_core::ports::HttpClient& client, const std::string& base,
    const fin_ai::cloud::HttpRequest& request) {
  // Tested before check_address, so that a build without the service gives this message and not
  // one about a bad address.
  if (base.empty()) return tl::unexpected(std::string("Osprey AI cloud is not part of this build"));
  MARLOW_TRY(fin_net::check_address(base));
  fin_core::ports::HttpRequest out;
  out.method = request.method == "GET" ? fin_core::ports::HttpRequest::Method::Get
                                       : fin_core::ports::HttpRequest::Method::Post;
  out.url = base + request.path;
  for (const auto& [name, value] : request.headers) out.headers.push_back({name, value});
  if (out.method == fin_core::ports::HttpRequest::Method::Post) out.body = request.body;
  // A request can shorten the limit but not lengthen it: 60 s becomes 20 s, while 3 s stays 3 s
  // and also brings the connect limit down from 5 s to 3 s.
  out.timeout = std::min(request.timeout.value_or(kLimit), kLimit);
  out.connect = std::min(out.timeout, kConnectLimit);
  out.max_body = kReplyCap;
  auto answer = client.send(out);
  if (!answer) {
    if (answer.error().kind() == fin_core::ports::HttpError::Kind::TooLarge)
      return tl::unexpected(fmt::format("the reply was larger than {} KB", kReplyCap / 1000));
    return tl::unexpected(answer.error().text());
  }
  fin_ai::http_body::CappedBody body(answer->content_length, kReplyCap);
  body.append(answer->body);
  MARLOW_ASSIGN_OR_RETURN(auto text, body.take());
  // The status is not judged here: a 500 reply is still a value, and only an exchange that failed
  // is an error.
  return fin_ai::cloud::HttpResponse{static_cast<std::uint16_t>(answer->status), std::move(text)};
}

}  // namespace

tl::expected<fin_ai::cloud::HttpResponse, std::string> HttpTransport::send(
    const fin_ai::cloud::HttpRequest& request) {
  using Answer = tl::expected<fin_ai::cloud::HttpResponse, std::string>;
  // Capturing by reference holds only because the thread is joined before this function returns.
  // The packaged task keeps an exception from exchange() for get() to rethrow; thrown straight out
  // of a thread, it would end the process.
  std::packaged_task<Answer()> task([&] { return exchange(*client_, base_, request); });
  auto answer = task.get_future();
  std::thread(std::move(task)).join();
  try {
    return answer.get();
  } catch (const std::exception&) {
    return tl::unexpected(std::string("the request thread stopped"));
  }
}

fin_ai::cloud::Signature InstallSigner::sign(std::int64_t unix_seconds, std::string_view body) {
  namespace fb = fin_service::feedback;
  // Held through loading and signing, so two first signings cannot both fill `key_`.
  std::lock_guard lock(mutex_);
  const auto with = [&](const fb::InstallKey& key) {
    const std::string id = key.install_id();
    // With id "ab", second 1700000000 and body "{}" the signed text is "marlow.ab.1700000000.{}".
    // The id travels beside the signature.
    return fin_ai::cloud::Signature{
        id, fb::signature_of(key, fmt::format("marlow.{}.{}.{}", id, unix_seconds, body))};
  };
  if (!key_) {
    auto loaded = fb::install_key(*slot_);
    if (loaded) {
      key_.emplace(std::move(*loaded));
    } else {
      fin_log::warn(kLogTarget, fmt::format("Osprey AI cloud: {}", loaded.error()));
      // `key_` stays empty on this path, so the next signing tries the slot again.
      auto throwaway = fb::new_key();
      // sign() has no error to return, so failing to make even this key gives an empty signature.
      if (!throwaway) return {};
      return with(*throwaway);
    }
  }
  return with(*key_);
}

std::shared_ptr<OspreyCloud> OspreyCloud::make(std::string version) {
  // The transport keeps a pointer to this client, and the signer one to its slot, so both must
  // outlive the cloud.
  auto transport =
      std::make_shared<HttpTransport>(services::http_client(), services::current().ai_cloud_url);
  auto signer = std::make_shared<InstallSigner>(feedback::install_key_slot());
  return std::make_shared<OspreyCloud>(std::make_shared<fin_ai::cloud::CloudClient>(
      std::move(transport), std::move(signer), std::move(version), "linux"));
}

std::string failure_code(const fin_ai::cloud::CloudError& error) {
  using Kind = fin_ai::cloud::CloudError::Kind;
  switch (error.kind()) {
    case Kind::Offline:
      return "OFFLINE";
    case Kind::Rate:
      return "RATE";
    case Kind::Paused:
      return "PAUSED";
    case Kind::TooLarge:
      return "TOO_LARGE";
    case Kind::Server:
      break;
  }
  // Only Server errors get here. Their code "INVALID" is kept, and any other code becomes
  // "REFUSED".
  return error.code() == "INVALID" ? "INVALID" : "REFUSED";
}

tl::expected<std::string, fin_app::ospreyai::CloudFailure> OspreyCloud::complete_task(
    std::string_view task_id, std::string_view prompt) {
  // An unknown task ends here, before the client is asked for anything.
  const auto* spec = fin_ai::task::by_id(task_id);
  if (spec == nullptr)
    return tl::unexpected(
        fin_app::ospreyai::CloudFailure{"REFUSED", fmt::format("unknown model task {}", task_id)});
  auto output = client_->run_task(*spec, prompt, "standard");
  if (!output)
    return tl::unexpected(
        fin_app::ospreyai::CloudFailure{failure_code(output.error()), output.error().text()});
  return std::move(output->text);
}

nlohmann::ordered_json to_json(const CloudStatus& status) {
  return {{"mode", status.mode},
          {"notice", status.notice ? fin_app::ospreyai::to_json(*status.notice)
                                   : nlohmann::ordered_json(nullptr)}};
}

CloudStatus cloud_status(OspreyCloud& cloud, std::optional<fin_app::ospreyai::AiNotice> notice) {
  auto health = cloud.client().health();
  return {health ? std::move(*health) : std::string("unreachable"), std::move(notice)};
}

}  // namespace marlow_desktop_lib::osprey_ai
