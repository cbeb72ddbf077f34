// The llama.cpp backend against a stand-in llama-server built with the tests: the GGUF header,
// the settings from the environment, starting and stopping the program, and generation with its
// grammar, window check, streaming, cancelling and a server that stops answering.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "fin_ai/llama.hpp"
#include "fin_ai/worker.hpp"
#include "fin_core/testing/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fin_ai::backend::GenerateRequest;
using fin_ai::llama::LlamaCppBackend;
using nlohmann::json;

// A GGUF header: the architecture, a vocabulary to skip over, then the context length.
std::string gguf(std::uint32_t context, std::size_t vocabulary = 50) {
  // The parts follow the GGUF layout: magic, version, number of tensors, number of key/value
  // pairs, then the pairs. Each pair is a key, a type number and a value.
  std::string out = "GGUF";
  // Numbers are appended in the machine's own byte order, which has to be little-endian for the
  // reader to accept them.
  const auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  const auto u64 = [&](std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); };
  // A string is its length in eight bytes and then its characters without a terminator, so "qwen3"
  // takes 13 bytes.
  const auto str = [&](const std::string& s) {
    u64(s.size());
    out += s;
  };
  u32(3);
  u64(0);
  // Must equal the number of pairs written below; a pair added there needs a higher count here.
  u64(4);
  str("general.architecture");
  u32(8);
  str("qwen3");
  str("general.name");
  u32(8);
  str("Tiny");
  str("tokenizer.ggml.tokens");
  // An array states its own type, the type of its elements and their number before the elements
  // follow.
  u32(9);
  u32(8);
  u64(vocabulary);
  for (std::size_t i = 0; i < vocabulary; ++i) str("tok" + std::to_string(i));
  // The key begins with the architecture written above, so a reader needs that value to find it.
  // Standing last, it is reached only if every earlier value was skipped by its exact length.
  str("qwen3.context_length");
  u32(4);
  u32(context);
  return out;
}

TEST(Gguf, ContextLengthAndWindow) {
  fin_core::testing::TempFolder dir;
  // The window is the trained length held between 512 and 8192: 32768 is cut to 8192, 256 is
  // raised to 512 and 4096 stays.
  const std::pair<std::uint32_t, std::uint32_t> windows[] = {
      {32768, 8192}, {256, 512}, {4096, 4096}};
  for (const auto& [trained, window] : windows) {
    fin_core::testing::write_file(dir / "m.gguf", gguf(trained));
    const auto got = fin_ai::llama::gguf_context_length(dir / "m.gguf");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, trained);
    EXPECT_EQ(fin_ai::llama::window_for(*got), window);
  }
  const std::string whole = gguf(4096);
  // The first case cuts the final context number in half. The last one ends right after a count of
  // 2^63 - 1, placed where gguf() writes its 4, so the reader has to stop at the end of the data
  // and not trust the count. The explicit lengths keep the NUL bytes in the strings.
  const std::pair<std::string, std::string> damaged[] = {
      {whole.substr(0, whole.size() - 2), "the model file's header is damaged"},
      {"GGML" + whole.substr(4), "the model file is not a GGUF file"},
      {"", "the model file is not a GGUF file"},
      // A vocabulary that claims more strings than any header holds.
      {whole.substr(0, 4) + std::string("\x03\0\0\0", 4) + std::string(8, '\0') +
           std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8),
       "the model file's header is damaged"},
  };
  for (const auto& [bytes, want] : damaged) {
    fin_core::testing::write_file(dir / "bad.gguf", bytes);
    EXPECT_EQ(fin_ai::llama::gguf_context_length(dir / "bad.gguf").error(), want);
  }
}

TEST(LlamaSettings, FromTheEnvironment) {
  // Text, negative numbers and values over 32 bits fall back to 999. Zero is a real setting and is
  // kept, as is 4294967295, the largest value that fits.
  const std::pair<const char*, std::uint32_t> layers[] = {
      {"abc", 999},       {"-1", 999}, {"+20", 20}, {"0", 0}, {"4294967295", 4294967295U},
      {"4294967296", 999}};
  for (const auto& [value, want] : layers) {
    ::setenv("MARLOW_GPU_LAYERS", value, 1);
    EXPECT_EQ(fin_ai::llama::gpu_layers(), want) << value;
  }
  ::unsetenv("MARLOW_GPU_LAYERS");
  EXPECT_EQ(fin_ai::llama::gpu_layers(), 999U);
  // Read before the test sets the variable, so this is the default, provided that the surrounding
  // environment does not set MARLOW_THREADS either.
  const unsigned processors = fin_ai::llama::threads();
  // Unlike the layer count, zero is not accepted here and gives the default.
  const std::pair<const char*, unsigned> threads[] = {
      {"0", processors}, {"-3", processors}, {"x", processors}, {"+6", 6}};
  ::setenv("MARLOW_THREADS", "1", 1);
  for (const auto& [value, want] : threads) {
    ::setenv("MARLOW_THREADS", value, 1);
    EXPECT_EQ(fin_ai::llama::threads(), want) << value;
  }
  ::unsetenv("MARLOW_THREADS");
}

struct Llama : ::testing::Test {
  // Declared first because the two paths below are built from it.
  fin_core::testing::TempFolder dir;
  fs::path model = dir / "tiny.gguf";
  fs::path log = dir / "server.log";

  // The started program inherits the environment, so the variables must be set before load() is
  // called.
  void SetUp() override {
    fin_core::testing::write_file(model, gguf(8192));
    ::setenv("FAKE_LLAMA_LOG", log.c_str(), 1);
    mode("ok");
    ::unsetenv("FAKE_LLAMA_REPLY");
  }
  void TearDown() override { ::unsetenv("FAKE_LLAMA_MODE"); }
  // Affects only programs started afterwards, so it is called ahead of load().
  static void mode(const char* m) { ::setenv("FAKE_LLAMA_MODE", m, 1); }

  fin_ai::llama::Options options() const {
    fin_ai::llama::Options o;
    o.model = model;
    o.server_program = FAKE_LLAMA_SERVER;
    o.ready_limit = 10s;
    o.read_limit = 5s;
    return o;
  }
  // The log's records, one JSON object each.
  std::vector<json> records() const {
    // Reads the log afresh on each call, as the program may still be adding to it. A log that does
    // not exist yet gives an empty list.
    std::vector<json> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : records()) {
      if (r["event"] == "request") out.push_back(r["path"]);
    }
    return out;
  }
  // The result points into a static list that the next call replaces, so it must be used up before
  // then. It is null when the path was never asked for.
  const json* last_request(const std::string& path) const {
    static std::vector<json> keep;
    keep = records();
    for (auto it = keep.rbegin(); it != keep.rend(); ++it) {
      if ((*it)["event"] == "request" && (*it)["path"] == path) return &*it;
    }
    return nullptr;
  }
  bool terminated() const {
    for (const auto& r : records()) {
      if (r["event"] == "terminated") return true;
    }
    return false;
  }
};

std::string text(const fin_ai::Result<std::string>& r) {
  return r ? *r : r.error().text();
}

TEST_F(Llama, LoadStartsTheProgramWithItsSettingsAndUnloadStopsIt) {
  // The program answers 503 for its first half second, so load() has to keep asking until it is
  // ready.
  mode("slow-start");
  ::setenv("MARLOW_GPU_LAYERS", "+20", 1);
  ::setenv("MARLOW_THREADS", "3", 1);
  LlamaCppBackend backend(options());
  ASSERT_TRUE(backend.load());
  ::unsetenv("MARLOW_GPU_LAYERS");
  ::unsetenv("MARLOW_THREADS");
  EXPECT_TRUE(backend.is_loaded());
  // Copied out of the temporary list, so the reference to args below stays valid.
  const auto started = records().front();
  const auto& args = started["args"];
  // Seven flags with one value each. The port at index 5 is left out of the checks because it
  // differs from run to run.
  ASSERT_EQ(args.size(), 14U);
  EXPECT_EQ(args[0], "-m");
  EXPECT_EQ(args[1], model.string());
  EXPECT_EQ(args[2], "--host");
  EXPECT_EQ(args[3], "127.0.0.1");
  EXPECT_EQ(args[4], "--port");
  EXPECT_EQ(args[6], "-c");
  EXPECT_EQ(args[7], "8192");
  EXPECT_EQ(args[8], "-ngl");
  // The plus sign of "+20" is gone: the parsed number is passed on, not the text of the variable.
  EXPECT_EQ(args[9], "20");
  EXPECT_EQ(args[10], "-t");
  EXPECT_EQ(args[11], "3");
  EXPECT_EQ(args[12], "--api-key");
  EXPECT_EQ(args[13].get<std::string>().size(), 64U);
  // This covers the health checks too, which carry the key like any other request.
  for (const auto& r : records()) {
    if (r["event"] == "request") {
      EXPECT_TRUE(r["authorised"].get<bool>());
    }
  }
  ASSERT_TRUE(backend.load());  // loaded already: no second program
  backend.unload();
  EXPECT_FALSE(backend.is_loaded());
  EXPECT_TRUE(terminated());
  int started_count = 0;
  // Each comparison adds 0 or 1, so this counts the programs started during the whole test.
  for (const auto& r : records()) started_count += r["event"] == "started";
  EXPECT_EQ(started_count, 1);
}

TEST_F(Llama, LoadFailures) {
  auto o = options();
  o.model = dir / "absent.gguf";
  EXPECT_EQ(LlamaCppBackend(o).load().error().text(),
            "not found: model file " + (dir / "absent.gguf").string());
  // The magic is right, but the file ends inside the version number.
  fin_core::testing::write_file(model, "GGUF\3");
  EXPECT_EQ(LlamaCppBackend(options()).load().error().text(),
            "llama.cpp: load model: the model file's header is damaged");
  // Restores a good header, so that the failures below come from the program and not from the
  // file.
  fin_core::testing::write_file(model, gguf(8192));
  mode("exit");
  LlamaCppBackend exits(options());
  EXPECT_EQ(exits.load().error().text(),
            "llama.cpp: load model: llama-server stopped with exit status 3");
  EXPECT_FALSE(exits.is_loaded());
  mode("no-health");
  o = options();
  // Short, because this program never becomes ready and the whole limit is waited out.
  o.ready_limit = 1s;
  LlamaCppBackend never_ready(o);
  EXPECT_EQ(never_ready.load().error().text(),
            "llama.cpp: load model: llama-server did not answer within 1 seconds");
  EXPECT_FALSE(never_ready.is_loaded());
  // The log is shared by all steps, but the "exit" program ends before it handles SIGTERM, so this
  // record comes from the one that was never ready.
  EXPECT_TRUE(terminated());
}

TEST_F(Llama, GenerateStreamsUnderTheGrammarPassedThrough) {
  ::setenv("FAKE_LLAMA_REPLY", R"({"intent":"income","grain":"month"})", 1);
  LlamaCppBackend backend(options());
  // Without a loaded model the request is refused, not loaded on demand.
  EXPECT_EQ(text(backend.generate({"p", std::nullopt, 1, 0}, {}, {})), "model not loaded");
  ASSERT_TRUE(backend.load());
  const std::string grammar = "root ::= \"{\" ws \"}\" ws\nws ::= | \" \"\n";
  std::vector<std::string> pieces;
  const std::atomic<bool> cancel{false};
  const auto reply = backend.generate({"How much came in?", grammar, 120, 0.2F}, cancel,
                                      [&](std::string_view p) { pieces.emplace_back(p); });
  EXPECT_EQ(text(reply), R"({"intent":"income","grain":"month"})");
  // The reply has 35 characters: eleven pieces of three and one of two. The closing event has no
  // content and is not passed on.
  EXPECT_EQ(pieces.size(), 12U);
  const auto paths_seen = paths();
  // Only the last three are compared, since the number of /health requests before them depends on
  // timing.
  EXPECT_EQ(std::vector<std::string>(paths_seen.end() - 3, paths_seen.end()),
            (std::vector<std::string>{"/apply-template", "/tokenize", "/completion"}));
  // Refers to the list kept by last_request(), so all checks on it stand before the next call.
  const json& body = (*last_request("/completion"))["body"];
  EXPECT_EQ(body["grammar"], grammar);
  EXPECT_EQ(body["prompt"], "<|user|>How much came in?<|assistant|>");
  EXPECT_EQ(body["n_predict"], 120);
  EXPECT_EQ(body["seed"], 0);
  EXPECT_EQ(body["stream"], true);
  // 0.2F simply widened to double would be about 0.200000003 and fail this check, so the request
  // must carry 0.2 itself.
  EXPECT_DOUBLE_EQ(body["temperature"].get<double>(), 0.2);
  // At zero and below the server samples greedily.
  ASSERT_TRUE(backend.generate({"x", std::nullopt, 5, -1.0F}, cancel, {}));
  EXPECT_EQ((*last_request("/completion"))["body"]["temperature"], 0.0);
  EXPECT_FALSE((*last_request("/completion"))["body"].contains("grammar"));
}

TEST_F(Llama, RefusalsComeBeforeAnyCompletion) {
  LlamaCppBackend backend(options());
  ASSERT_TRUE(backend.load());
  const std::atomic<bool> cancel{false};
  std::string words;
  // 7800 words count as 7800 tokens, and with 400 for the reply that makes 8200, eight over the
  // window.
  for (int i = 0; i < 7800; ++i) words += "w ";
  EXPECT_EQ(
      text(backend.generate({words, std::nullopt, 400, 0}, cancel, {})),
      "invalid input: prompt of 7800 tokens plus 400 reply tokens exceeds the 8192-token window");
  EXPECT_EQ(text(backend.generate({"", std::nullopt, 10, 0}, cancel, {})),
            "llama.cpp: decode prompt: the prompt has no tokens");
  // Checked before the accepted request below, which does reach /completion.
  EXPECT_EQ(last_request("/completion"), nullptr);
  words.clear();
  // 7792 + 400 is exactly 8192, the largest total that fits.
  for (int i = 0; i < 7792; ++i) words += "w ";
  EXPECT_TRUE(backend.generate({words, std::nullopt, 400, 0}, cancel, {}));
  // This refusal comes from the program itself, whose message is quoted; it does not cost the
  // loaded model.
  EXPECT_EQ(text(backend.generate({"x", std::string("nonsense"), 10, 0}, cancel, {})),
            "invalid input: llama.cpp rejected the grammar: failed to parse grammar");
  EXPECT_TRUE(backend.is_loaded());
}

TEST_F(Llama, CancelIsSeenBetweenPieces) {
  mode("slow");
  LlamaCppBackend backend(options());
  ASSERT_TRUE(backend.load());
  std::atomic<bool> cancel{false};
  int pieces = 0;
  // The flag is raised while the first piece is being handled, so a count of 1 shows that no
  // further piece was delivered.
  const auto reply = backend.generate({"x", std::nullopt, 50, 0}, cancel, [&](std::string_view) {
    ++pieces;
    cancel = true;
  });
  EXPECT_EQ(text(reply), "cancelled");
  EXPECT_EQ(pieces, 1);
  cancel = false;
  EXPECT_TRUE(backend.generate({"x", std::nullopt, 50, 0}, cancel, {}));  // the program lives on
}

TEST_F(Llama, AServerThatStopsAnsweringEndsTheJobAndIsStopped) {
  mode("hang");
  auto o = options();
  // Far below the 30 seconds for which the program sleeps after its first piece.
  o.read_limit = 300ms;
  LlamaCppBackend backend(o);
  ASSERT_TRUE(backend.load());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(text(backend.generate({"x", std::nullopt, 50, 0}, {}, {})),
            "llama.cpp: decode: the server stopped answering");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // Unlike a cancelled job, a silent program is given up: it is stopped and the model counts as
  // unloaded.
  EXPECT_FALSE(backend.is_loaded());
  EXPECT_TRUE(terminated());
}

TEST_F(Llama, IdleUnloadOfTheWorkerStopsTheProgram) {
  // The worker owns the backend and unloads it after 100 ms without a job.
  auto worker =
      fin_ai::worker::ModelWorker::spawn(std::make_unique<LlamaCppBackend>(options()), 100ms);
  auto job = worker.submit(1, GenerateRequest{"x", std::nullopt, 20, 0}, nullptr);
  EXPECT_EQ(text(job.wait()), R"({"intent":"income"})");
  // The unload happens in its own time after the job, so the log is polled for up to three
  // seconds.
  for (int i = 0; i < 300 && !terminated(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(terminated());
}

TEST_F(Llama, TheProgramDiesWithItsParent) {
  // The child plays the application that dies, so the program under test becomes a grandchild of
  // this process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // _exit() runs no destructors, so the backend gets no chance to stop its program.
    LlamaCppBackend backend(options());
    ::_exit(backend.load() ? 0 : 1);  // exits without unloading
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // waitpid() works only for direct children, so the pid is taken from the program's own log
  // record.
  const pid_t server = records().front()["pid"].get<int>();
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    // The file holds the pid, the name in brackets and the state. It disappears with the process,
    // which makes the read fail. State Z also counts as gone: the process has ended and only waits
    // to be collected. The name must have no space, or the fields would shift.
    std::ifstream stat("/proc/" + std::to_string(server) + "/stat");
    std::string pid, name, state;
    gone = !(stat >> pid >> name >> state) || state == "Z";
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
