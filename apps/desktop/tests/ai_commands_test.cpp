// The AI and model commands through the dispatcher, the cloud's transport, signer and backend,
// the engine completer, and what reaches a cloud service on 127.0.0.1: nothing that identifies
// the household.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <thread>

#include <fmt/format.h>

#include "../../../components/fin-service/tests/memory_slot.hpp"
#include "commands_fixture.hpp"
#include "fin_ai/worker.hpp"
#include "fin_app/ai/ai.hpp"
#include "fin_app/ai/ai_chain.hpp"
#include "fin_app/ai/localmodel.hpp"
#include "fin_app/ai/ospreyai.hpp"
#include "fin_app/library/library.hpp"
#include "fin_net/curl_client.hpp"
#include "fin_service/signing.hpp"
#include "models.hpp"
#include "osprey_ai.hpp"
#include "test_doubles.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::EnvVar;
using testing::Step;

// Members are initialised after the base class, so folder already exists when this value is built,
// and gtest calls SetUp only after that. Without the variable, the model commands would look in
// the data folder of whoever runs the tests.
class AiCommands : public CommandsTest {
 protected:
  // The models folder and the data folder live in the test's folder.
  EnvVar data_home_{"XDG_DATA_HOME", (folder.path() / "data").string()};
};

TEST_F(AiCommands, SettingsConsentAndTheModelServer) {
  // The steps share one app, so each answer rests on the ones before it. An answer that starts
  // with "! " is an error. The two refused calls come before the accepted one, whose input names
  // only categorize, yet its answer lists three features: assistant and explain keep the cloud
  // engine they had.
  const Step steps[] = {
      {"ai_settings", "{}",
       R"({"mode":"","features":[{"feature":"assistant","engine":"cloud"},)"
       R"({"feature":"categorize","engine":"local"},{"feature":"explain","engine":"cloud"}],)"
       R"("consented":false,"minimize":true})"},
      {"set_ai_settings", R"({"input":{"mode":"cloud"}})",
       "! Turning on Osprey AI cloud needs your OK first."},
      {"set_ai_settings", R"({"input":{"features":[]}})",
       "! invalid args `input` for command `set_ai_settings`: missing field `mode`"},
      {"set_ai_settings",
       R"({"input":{"mode":"cloud","consent":true,"minimize":false,)"
       R"("features":[{"feature":"categorize","engine":"cloud"}]}})",
       R"({"mode":"cloud","features":[{"feature":"assistant","engine":"cloud"},)"
       R"({"feature":"categorize","engine":"cloud"},{"feature":"explain","engine":"cloud"}],)"
       R"("consented":true,"minimize":false})"},
      {"ai_notice", "{}", "null"},
      {"ai_activity", "{}", "[]"},
      {"clear_ai_activity", "{}", "null"},
      {"model_settings", "{}", R"({"endpoint":"","name":""})"},
      {"set_model", R"({"endpoint":"http://127.0.0.1:11434/api/generate","name":" "})",
       "! Give the model's name, for example llama3.2."},
      {"set_model", R"({"endpoint":" http://127.0.0.1:11434/api/generate ","name":" llama3.2"})",
       R"({"endpoint":"http://127.0.0.1:11434/api/generate","name":"llama3.2"})"},
      {"set_model", R"({"endpoint":"","name":""})", R"({"endpoint":"","name":""})"},
  };
  run(steps);
  // The expected wording comes from the parser itself, so this test holds when the message is
  // reworded. The ASSERT must come first, because error() may only be read when there is no value.
  const auto refused = fin_ai::localmodel::parse_endpoint("http://192.168.1.5/api/generate");
  ASSERT_FALSE(refused);
  EXPECT_EQ(answer("set_model", R"({"endpoint":"http://192.168.1.5/api/generate","name":"m"})"),
            "! " + refused.error());
  // The refused address must not be stored: the endpoint is still the empty one set by the last
  // step.
  EXPECT_EQ(value("model_settings")["endpoint"], "");
  // No cloud service is placed here: the status says so and keeps the notice.
  EXPECT_EQ(answer("ai_cloud_status"), R"({"mode":"unreachable","notice":null})");
}

TEST_F(AiCommands, TheBuiltInModelAndItsDownload) {
  const auto status = value("model_status");
  if (status.is_null()) GTEST_SKIP() << "this computer has too little memory for any model";
  // The later calls use whichever model the status offers on this computer, so no id is fixed in
  // the test.
  const std::string id = status["id"];
  const auto models = *models_dir();
  EXPECT_EQ(models, folder.path() / "data" / "app.marlow" / "models");
  // Only the folder is pinned here. The file name is taken from the answer and put back under the
  // models folder, so the check holds for any model.
  EXPECT_EQ(
      status["path"],
      (models / std::filesystem::path(status["path"].get<std::string>()).filename()).string());
  EXPECT_EQ(status["installed"], false);
  EXPECT_EQ(answer("start_model_download", R"({"id":"nonsense"})"), "! Unknown model.");
  EXPECT_EQ(answer("remove_model", R"({"id":"nonsense"})"), "! Unknown model.");
  // The built-in catalogue carries no addresses, so the download ends at once with its reason.
  EXPECT_EQ(answer("start_model_download", fmt::format(R"({{"id":"{}"}})", id)), "null");
  // The "null" above only says that the download was started; its end shows up in model_progress.
  // The loop asks up to 200 times with 10 ms between, about 2 seconds, and then leaves the last
  // progress for the check below.
  fin_core::json::Json progress;
  for (int i = 0; i < 200; ++i) {
    progress = value("model_progress");
    if (progress["running"] == false) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(progress["error"], fmt::format("invalid input: model {} is not published yet", id));
  // Cancelling when nothing runs is no error, with or without discard.
  EXPECT_EQ(answer("cancel_model_download", "{}"), "null");
  EXPECT_EQ(answer("cancel_model_download", R"({"discard":true})"), "null");

  // A file placed by hand is installed; without llama-server on PATH nothing is attached.
  std::filesystem::create_directories(models);
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // status is asked. Four bytes are enough for installed to become true, so the status does not
  // depend on the file having a model's full size.
  std::ofstream(status["path"].get<std::string>()) << "GGUF";
  EXPECT_EQ(value("model_status")["installed"], true);
  {
    // The folder named here is never created, so no program can be found through PATH. The braces
    // limit the variable's life to the attach_model call.
    EnvVar path("PATH", (folder.path() / "empty").string());
    attach_model(app);
  }
  books->with([](fin_app::App& a) { EXPECT_EQ(a.embedded_model(), nullptr); });
  EXPECT_EQ(answer("remove_model", fmt::format(R"({{"id":"{}"}})", id)), "null");
  EXPECT_EQ(value("model_status")["installed"], false);
}

TEST_F(AiCommands, OlderModelFilesMoveToTheSharedFolder) {
  // migrate_models is given the parent folder and finds models below it by itself.
  const auto old = folder.path() / "app" / "models";
  std::filesystem::create_directories(old);
  std::ofstream(old / "a.gguf") << "a";
  std::ofstream(old / "b.gguf.partial") << "b";
  migrate_models(folder.path() / "app");
  const auto models = *models_dir();
  EXPECT_TRUE(std::filesystem::exists(models / "a.gguf"));
  // An unfinished download moves along with the finished model, so it is not left behind in the
  // old folder.
  EXPECT_TRUE(std::filesystem::exists(models / "b.gguf.partial"));
  std::ifstream marker(models / ".users" / "marlow.json");
  std::stringstream text;
  text << marker.rdbuf();
  // The record lists a.gguf alone: the partial file was moved too, but it does not count as a
  // model in use.
  EXPECT_EQ(text.str(), R"(["a.gguf"])");
}

// ---- The cloud's parts ----

class RecordingClient final : public fin_core::ports::HttpClient {
 public:
  // Holds the latest request only. Until the first send its url is empty, which the refusal check
  // below uses to show that nothing was sent.
  fin_core::ports::HttpRequest sent;
  // Given back unchanged by each send, so a test steers the next reply by assigning to it. It
  // starts as a 200 with an empty JSON object.
  tl::expected<fin_core::ports::HttpResponse, fin_core::ports::HttpError> answer =
      fin_core::ports::HttpResponse{200, {}, "{}", std::nullopt};
  tl::expected<fin_core::ports::HttpResponse, fin_core::ports::HttpError> send(
      const fin_core::ports::HttpRequest& request) override {
    sent = request;
    return answer;
  }
};

TEST(HttpTransport, LimitsAddressesAndTheReplyCap) {
  using std::chrono::milliseconds;
  // The transport works on this very object, since the test reads the requests back from it. It is
  // declared first and so outlives the transport.
  RecordingClient client;
  osprey_ai::HttpTransport transport(client, "https://ai.example.test");
  struct Limit {
    std::optional<milliseconds> asked;
    milliseconds overall, connect;
  };
  // The overall limit is the time asked for, but at most 20 seconds, and connecting gets at most 5
  // seconds of it. Asking for 45,000 ms gives 20,000 and 5,000; asking for 3,000 gives 3,000 for
  // both; asking for nothing gives the two maximums.
  for (const Limit& l : {Limit{milliseconds(45'000), milliseconds(20'000), milliseconds(5'000)},
                         Limit{milliseconds(3'000), milliseconds(3'000), milliseconds(3'000)},
                         Limit{std::nullopt, milliseconds(20'000), milliseconds(5'000)}}) {
    ASSERT_TRUE(
        transport.send({"POST", "/v1/task", {{"x-a", "1"}, {"x-b", "2"}}, "body", l.asked}));
    EXPECT_EQ(client.sent.timeout, l.overall);
    EXPECT_EQ(client.sent.connect, l.connect);
  }
  EXPECT_EQ(client.sent.url, "https://ai.example.test/v1/task");
  EXPECT_EQ(client.sent.body, "body");
  // Headers keep their order, so the second one given is still at index 1.
  EXPECT_EQ(client.sent.headers.at(1).name, "x-b");
  EXPECT_EQ(client.sent.max_body, osprey_ai::kReplyCap);
  // A GET is sent without a body even when the caller supplies one.
  ASSERT_TRUE(transport.send({"GET", "/v1/health", {}, "ignored", std::nullopt}));
  EXPECT_EQ(client.sent.method, fin_core::ports::HttpRequest::Method::Get);
  EXPECT_EQ(client.sent.body, "");

  // Any status is an answer; exactly the cap is taken, more is refused.
  client.answer = fin_core::ports::HttpResponse{
      500, {}, std::string(osprey_ai::kReplyCap, 'x'), osprey_ai::kReplyCap};
  auto big = transport.send({"GET", "/v1/health", {}, "", std::nullopt});
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 500);
  EXPECT_EQ(big->body.size(), osprey_ai::kReplyCap);
  // Here the client itself stops at the cap. The transport replaces the client's text "too big"
  // with its own message, which names the limit.
  client.answer = tl::unexpected(
      fin_core::ports::HttpError(fin_core::ports::HttpError::Kind::TooLarge, "too big"));
  EXPECT_EQ(transport.send({"GET", "/", {}, "", std::nullopt}).error(),
            "the reply was larger than 1000 KB");

  // Only https leaves this computer; an empty address is a build without the service.
  for (const char* base : {"http://ai.example.test", "ftp://ai.example.test", ""}) {
    // A new client for each address makes the empty url meaningful: the refusal has to happen
    // before the client is called, not after a failed send.
    RecordingClient untouched;
    osprey_ai::HttpTransport refusing(untouched, base);
    EXPECT_FALSE(refusing.send({"GET", "/v1/health", {}, "", std::nullopt})) << base;
    EXPECT_EQ(untouched.sent.url, "") << base;
  }
}

TEST(InstallSigner, SignsWithTheKeptKeyOrAFreshOneEachTime) {
  // The slot starts empty, so the first sign has to make a key and store it. The second reads it
  // back, which is why both calls give the same install id.
  fin_service::testing::MemorySlot slot;
  osprey_ai::InstallSigner signer(slot);
  const auto first = signer.sign(1700000000, "{}");
  const auto second = signer.sign(1700000001, "{\"a\":1}");
  EXPECT_EQ(first.install_id, second.install_id);
  ASSERT_TRUE(slot.text);
  const auto key = fin_service::feedback::key_from_hex(*slot.text);
  ASSERT_TRUE(key);
  // The signature is computed again from the stored key. The signed text joins the product word,
  // the install id, the time and the body with dots; the doubled braces are fmt's escape for the
  // body {}.
  EXPECT_EQ(first.signature, fin_service::feedback::signature_of(
                                 *key, fmt::format("marlow.{}.1700000000.{{}}", first.install_id)));

  fin_service::testing::MemorySlot broken;
  // When the slot cannot be read, signing still works, with a new key for each call that is not
  // kept.
  broken.read_error = "locked";
  osprey_ai::InstallSigner throwaway(broken);
  const auto a = throwaway.sign(1, "x");
  const auto b = throwaway.sign(1, "x");
  EXPECT_EQ(a.install_id.size(), 64u);
  // Time and body are the same in both calls, so the ids can differ only because the keys do.
  EXPECT_NE(a.install_id, b.install_id);
}

// A cloud of fixed answers; the client is never reached.
class NoTransport final : public fin_ai::cloud::Transport {
 public:
  // Counted before the failure is returned, so a test can tell a request that failed from one that
  // was never made.
  int sent = 0;
  tl::expected<fin_ai::cloud::HttpResponse, std::string> send(
      const fin_ai::cloud::HttpRequest&) override {
    ++sent;
    return tl::unexpected(std::string("no network"));
  }
};

// Fixed values are enough, because NoTransport never looks at the signature.
class NoSigner final : public fin_ai::cloud::Signer {
 public:
  fin_ai::cloud::Signature sign(std::int64_t, std::string_view) override { return {"id", "sig"}; }
};

TEST(OspreyCloud, CodesOfItsFailures) {
  // The test keeps its own shared pointer, so it can still read the counter once the cloud client
  // holds the transport.
  auto transport = std::make_shared<NoTransport>();
  osprey_ai::OspreyCloud cloud(std::make_shared<fin_ai::cloud::CloudClient>(
      transport, std::make_shared<NoSigner>(), "1.0", "linux"));
  EXPECT_EQ(cloud.complete_task("nonsense", "x").error(),
            (fin_app::ospreyai::CloudFailure{"REFUSED", "unknown model task nonsense"}));
  // An unknown task is refused by name before anything is sent. The known task on the next line
  // does reach the transport, and that failure becomes OFFLINE.
  EXPECT_EQ(transport->sent, 0);
  EXPECT_EQ(cloud.complete_task("explain", "x").error().code, "OFFLINE");

  using fin_ai::cloud::CloudError;
  // A server's INVALID code passes through, while QUOTA and an empty code both become REFUSED, so
  // the app handles a small set of codes whatever the server sends.
  const std::pair<CloudError, std::string> cases[] = {
      {CloudError::offline(), "OFFLINE"},
      {CloudError::rate(), "RATE"},
      {CloudError::paused(), "PAUSED"},
      {CloudError::too_large(), "TOO_LARGE"},
      {CloudError::server("INVALID", "bad", 422), "INVALID"},
      {CloudError::server("QUOTA", "no", 403), "REFUSED"},
      {CloudError::server("", "", 418), "REFUSED"},
  };
  for (const auto& [error, code] : cases) EXPECT_EQ(osprey_ai::failure_code(error), code);
  EXPECT_EQ(osprey_ai::cloud_status(cloud, std::nullopt).mode, "unreachable");
}

// A model that answers every prompt with "{}".
class EchoBackend final : public fin_ai::backend::LlmBackend {
 public:
  fin_ai::Result<void> load() override { return {}; }
  void unload() override {}
  // The prompt and the cancel flag are ignored. The whole answer goes out as a single token and is
  // also returned, so streaming and plain callers get the same text.
  fin_ai::Result<std::string> generate(const fin_ai::backend::GenerateRequest&,
                                       const std::atomic<bool>&,
                                       const fin_ai::backend::OnToken& on_token) override {
    on_token(R"({"text":"The plan holds up in most of the futures tried here."})");
    return std::string(R"({"text":"The plan holds up in most of the futures tried here."})");
  }
  bool is_loaded() const override { return true; }
};

TEST(EngineCompleter, RunsKnownTasksAndRefusesOthers) {
  // The worker takes ownership of the backend, and the engine takes the worker, so the test keeps
  // no handle to either.
  EngineCompleter engine(
      std::make_shared<const fin_ai::engine::Engine>(fin_ai::worker::ModelWorker::spawn(
          std::make_unique<EchoBackend>(), std::chrono::seconds(5))));
  // The wording matches the cloud's refusal of an unknown task, so callers see one message for
  // both engines.
  EXPECT_EQ(engine.complete_task("nonsense", "x").error(), "unknown model task nonsense");
  EXPECT_EQ(engine.complete_task("explain", "x"),
            R"({"text":"The plan holds up in most of the futures tried here."})");
  // A prompt without a task is answered as the whatif task would be.
  EXPECT_EQ(engine.complete("x"), engine.complete_task("whatif", "x"));
}

// ---- Privacy ----

// A cloud service on 127.0.0.1 that keeps every request body.
class FakeCloudService {
 public:
  // The order matters: the routes are set first, then the port is bound so that base() has its
  // number, then the thread starts to listen. The constructor returns only once the server runs,
  // so the first request cannot come too early.
  FakeCloudService() {
    const auto keep = [this](const httplib::Request& request) {
      // Handlers run on the server's threads while the test thread may read the bodies.
      std::lock_guard lock(mutex_);
      bodies_.push_back(request.body);
    };
    server_.Post("/v1/session", [keep](const httplib::Request& q, httplib::Response& r) {
      keep(q);
      // The expiry lies far ahead, so the token does not run out during the test.
      r.set_content(R"({"token":"tok","expiresAt":"2099-01-01T00:00:00Z"})", "application/json");
    });
    server_.Post("/v1/task", [keep](const httplib::Request& q, httplib::Response& r) {
      keep(q);
      // The text field is itself JSON written as a string, in the shape the import's naming
      // expects. The other tasks get the same reply, and the test ignores what they make of it.
      r.set_content(R"({"text":"{\"institution\":\"\",\"last4\":null}"})", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeCloudService() {
    // Stop has to come before join: the thread returns from listening only after stop, and
    // destroying a thread that was not joined would end the program.
    server_.stop();
    thread_.join();
  }
  // This is plain http, which the transport refuses for the other hosts tested above but lets
  // through for 127.0.0.1.
  std::string base() const { return fmt::format("http://127.0.0.1:{}", port_); }
  // The prompts of the task requests.
  std::vector<std::string> prompts() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& body : bodies_) {
      // With exceptions turned off, a body that is not JSON gives a discarded value, which is no
      // object and so is skipped. Session requests drop out here too if they carry no prompt.
      const auto json = nlohmann::json::parse(body, nullptr, false);
      if (json.is_object() && json.contains("prompt")) out.push_back(json["prompt"]);
    }
    return out;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> bodies_;
};

// Account and card numbers of 8 to 19 digits, plain, and from 12 digits (shorter chains are
// references) also in groups of 3 or 4 joined by spaces or hyphens, each starting with 9 so that
// no other figure of a prompt can be taken for one.
std::vector<std::string> generated_numbers() {
  // A fixed seed and a generator whose output the standard defines give the same numbers on every
  // run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::string> out;
  for (int length = 8; length <= 19; ++length) {
    std::string digits = "9";
    while (static_cast<int>(digits.size()) < length)
      digits += static_cast<char>('0' + random() % 10);
    out.push_back(digits);
    // Lengths 8 to 11 add one entry each and lengths 12 to 19 add five each: plain, threes with
    // spaces, threes with hyphens, then fours likewise. That makes 4 + 8 * 5 = 44 entries, and the
    // import below picks from them by index.
    if (length < 12) continue;
    for (const std::size_t group : {3u, 4u})
      for (const char joint : {' ', '-'}) {
        std::string grouped;
        for (std::size_t i = 0; i < digits.size(); ++i) {
          // A joint goes before each full group but not at the start: 13 digits in fours become 4,
          // 4, 4 and 1.
          if (i > 0 && i % group == 0) grouped += joint;
          grouped += digits[i];
        }
        out.push_back(grouped);
      }
  }
  return out;
}

// The first problem of a prompt that left this computer: a run of 5 or more digits (separators
// between digits taken out; the last four of an account number may stay), an e-mail address, an
// amount, or a word of a household name.
std::string leak_in(const std::string& prompt, const std::vector<std::string>& name_words) {
  // The lookahead leaves the next digit unread, so groups of one digit are joined as well: "1 2 3"
  // becomes "123". A date such as 2026-01-05 turns into 20260105 and so counts as a number too.
  const std::string joined = std::regex_replace(prompt, std::regex("(\\d)[ -](?=\\d)"), "$1");
  std::smatch found;
  if (std::regex_search(joined, found, std::regex("\\d{5,}"))) return "number " + found.str();
  if (prompt.find('@') != std::string::npos) return "an e-mail address";
  // Three shapes count as an amount: a dollar sign before a digit ("$ 80"), a thousands comma
  // ("12,345") and exactly two decimals ("4.50"). The original prompt is searched here, not the
  // joined one.
  if (std::regex_search(prompt, found, std::regex("\\$ ?\\d|\\d,\\d{3}|\\d\\.\\d\\d\\b")))
    return "amount " + found.str();
  // Whole words in any case: "BOB" is found, while "Annual" does not count as "Ann".
  for (const auto& word : name_words)
    if (std::regex_search(prompt, std::regex("\\b" + word + "\\b", std::regex::icase)))
      return "name " + word;
  return "";
}

TEST_F(AiCommands, NothingThatIdentifiesTheHouseholdReachesTheCloud) {
  FakeCloudService service;
  // The real client is used, so the service keeps the bodies as they went over the wire.
  fin_net::CurlClient client;
  fin_service::testing::MemorySlot slot;
  auto cloud =
      std::make_shared<osprey_ai::OspreyCloud>(std::make_shared<fin_ai::cloud::CloudClient>(
          std::make_shared<osprey_ai::HttpTransport>(client, service.base()),
          std::make_shared<osprey_ai::InstallSigner>(slot), "1.0", "linux"));
  const std::string household =
      R"({"people":[{"id":"a","name":"Ann Marie Smith-Jones","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0},)"
      R"({"id":"b","name":" Bob Okafor ","birthDate":"1981-01-02","retireAge":65,"ssAnnualCents":0}],)"
      R"("streams":[],"filing":"married_joint","state":"TX","spendingCents":1,"cashCents":2,)"
      R"("taxableCents":3,"traditionalCents":4,"rothCents":5})";
  // The single words of both names, split at spaces and at the hyphen, because one part left in a
  // prompt would still point to the person.
  const std::vector<std::string> name_words{"Ann", "Marie", "Smith", "Jones", "Bob", "Okafor"};
  books->with([&](fin_app::App& a) {
    ASSERT_TRUE(a.db().set_setting("household", household));
    fin_app::ai_chain::set_cloud_backend(a, cloud);
    fin_app::library::with_library(a, folder.path() / "library");
  });
  ASSERT_NE(
      answer(
          "set_ai_settings",
          R"({"input":{"mode":"cloud","consent":true,"features":[)"
          R"({"feature":"assistant","engine":"cloud"},{"feature":"categorize","engine":"cloud"},)"
          R"({"feature":"explain","engine":"cloud"}]}})")
          .substr(0, 1),
      "!");
  books->with([](fin_app::App& a) { EXPECT_EQ(a.router().names().size(), 2u); });

  // Every task, with lines of the books as the features put them into prompts.
  const auto numbers = generated_numbers();
  std::string lines;
  // Odd lines carry one name in capitals and even lines the other in small letters; every third
  // line, from the first, has no e-mail address. Each generated number appears in one line.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::string payee =
        fmt::format("ZELLE TO {} acct {} ref {}", i % 2 ? "ANN SMITH-JONES" : "bob okafor",
                    numbers[i], i % 3 ? "bob.okafor@example.com" : "");
    lines += fin_app::ai::scrub(payee) + "\n";
  }
  // The lines were scrubbed above, but the closing sentence with two first names was not, so the
  // names in it must be removed on the way to the cloud. The answers are dropped, as only what was
  // sent matters.
  books->with([&](fin_app::App& a) {
    for (const auto& spec : fin_ai::task::all())
      (void)a.completer()->complete_task(spec.id, "Lines:\n" + lines + "Asked by Ann and BOB.");
  });

  // The import's naming, from a statement whose top holds every kind of secret.
  std::string statement =
      "Statement for ANN M SMITH-JONES and bob okafor, ann.smith@example.com\n"
      "Account 9876 5432 1098 7654, routing 912345678\n"
      "Opening balance $12,345.67, closing balance -2,500.00, available $ 80\n";
  // Indexes 2, 8, 14, 20, 26 and 32 give a plain number of 10 digits and then each of the five
  // ways of writing one, with 12, 14, 15, 16 and 17 digits.
  for (std::size_t i = 0; i < 6; ++i) statement += "Card " + numbers[i * 6 + 2] + "\n";
  statement += "Date,Description,Amount\n2026-01-05,ZZQ COFFEE,-4.50\n";
  // The command takes the file as a JSON array of byte values, so "St" begins as [83,116. The
  // unsigned cast keeps bytes above 127 from turning negative, and the closing bracket is in the
  // format string below.
  std::string bytes = "[";
  for (const char c : statement)
    bytes += (bytes.size() > 1 ? "," : "") + std::to_string(static_cast<unsigned char>(c));
  const auto imported = answer(
      "import_file",
      fmt::format(R"({{"name":"jan.csv","bytes":{}],"account":"Acme","kind":"checking"}})", bytes));
  // A failed import might send no naming prompt, so the test stops here and shows the error.
  ASSERT_EQ(imported.substr(0, 1), "{") << imported;

  const auto prompts = service.prompts();
  // At least one prompt for each task and one for the naming. Without this, the loop below would
  // pass on an empty list.
  ASSERT_GE(prompts.size(), fin_ai::task::all().size() + 1);
  bool naming_seen = false;
  for (const auto& prompt : prompts) {
    EXPECT_EQ(leak_in(prompt, name_words), "") << prompt;
    // The last four digits of 9876 5432 1098 7654 may stay, and they show that the statement's top
    // did reach the cloud in its shortened form.
    naming_seen = naming_seen || prompt.find("Account …7654") != std::string::npos;
  }
  EXPECT_TRUE(naming_seen);
  // The log keeps counts only: no prompt text, no key.
  for (const auto& entry : std::filesystem::directory_iterator(testing::test_log_folder())) {
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("ZELLE"), std::string::npos);
    EXPECT_EQ(text.str().find("Statement for"), std::string::npos);
    EXPECT_EQ(text.str().find("Bearer"), std::string::npos);
  }
  const auto log = value("ai_activity");
  // An empty activity list would make the next check pass without showing anything.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.dump().find("ZELLE"), std::string::npos);
}

}  // namespace
}  // namespace marlow_desktop_lib
