// The real program under a temporary HOME, without a display or a secret service: the store and
// its key on the first start, the same key on the next, the refusal when the key is gone, the
// transport, and a second start that hands a deep link to the running copy.
// The kept sums are read and lifted through a connection of the test's own, keyed as the store's.
#define SQLITE_HAS_CODEC
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "backups.hpp"
#include "child_process.hpp"
#include "fin_app/backups/db_backup.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/json.hpp"
#include "fin_core/testing/process_locks.hpp"
#include "fin_db/db.hpp"
#include "single_instance.hpp"
#include "temp_folder.hpp"

namespace marlow_desktop_lib {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::mode_of;
using testing::read_file;
using testing::TempFolder;

const std::regex ready_line(
    R"(Marlow is ready at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64}))");

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(home_.path() / "run");
    ::chmod((home_.path() / "run").c_str(), 0700);
  }

  // A clean environment: this HOME and runtime folder, no display, no session bus.
  std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> env = {"HOME=" + home_.path().string(),
                                    "XDG_RUNTIME_DIR=" + (home_.path() / "run").string(),
                                    "PATH=/usr/bin:/bin"};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }

  std::unique_ptr<Child> start(const std::vector<std::string>& args = {},
                               const std::vector<std::string>& extra_env = {}) {
    std::vector<std::string> argv = {MARLOW_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Child>(argv, environment(extra_env));
  }

  // A command to the program whose ready line is `ready`: the answer's body, or "no answer".
  static std::string send(const std::vector<std::string>& ready, const std::string& command,
                          const std::string& args) {
    httplib::Client client("127.0.0.1", std::stoi(ready[1]));
    client.set_read_timeout(60s);
    auto answer = client.Post("/ipc/" + command, {{"Authorization", "Bearer " + ready[2]}}, args,
                              "application/json");
    return answer ? answer->body : "no answer";
  }

  std::filesystem::path data() const { return home_.path() / ".local/share/app.marlow.desktop"; }
  std::filesystem::path secrets() const {
    return home_.path() / ".config/app.marlow.desktop/secrets.json";
  }

  std::string stored_key() const {
    const auto parsed = fin_core::json::parse(read_file(secrets()));
    if (!parsed) return "";
    return parsed->value("/app.marlow.desktop/database-key"_json_pointer, std::string());
  }

  TempFolder home_;
};

TEST_F(Startup, TheFirstStartMakesTheStoreAndKeyTheNextKeepsThem) {
  auto first = start();
  const auto ready = first->line_matching(ready_line, 60s);
  ASSERT_TRUE(ready) << first->error_text();
  EXPECT_EQ(mode_of(data()), 0700u);
  EXPECT_EQ(mode_of(secrets()), 0600u);
  const std::string key = stored_key();
  EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{64}"))) << read_file(secrets());
  EXPECT_FALSE(fin_db::Db::is_plain_file(data() / "marlow.db"));

  // The transport of the running program: the books answer, unknown names do not.
  httplib::Client client("127.0.0.1", std::stoi((*ready)[1]));
  const httplib::Headers bearer = {{"Authorization", "Bearer " + (*ready)[2]}};
  auto answer = client.Post("/ipc/accounts", bearer, "{}", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, R"({"ok":true,"value":[]})");
  auto unknown = client.Post("/ipc/Accounts", bearer, "{}", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->body, R"({"ok":false,"error":"Command Accounts not found"})");
  auto refused = client.Post("/ipc/accounts", "{}", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);

  first->signal(SIGTERM);
  EXPECT_EQ(first->wait(30s), 0);

  auto second = start();
  ASSERT_TRUE(second->line_matching(ready_line, 60s)) << second->error_text();
  EXPECT_EQ(stored_key(), key);
  // The first read of an existing key under this build re-saved it, once.
  EXPECT_EQ(
      read_file(data() / "keychain-resaved"),
      std::string(MARLOW_VERSION "+" MARLOW_BUILD_NUMBER "\napp.marlow.desktop/database-key\n"));
  second->signal(SIGTERM);
  EXPECT_EQ(second->wait(30s), 0);
}

// The start-up places the document library in the documents folder, takes in the statements of
// the data folder's older layout, and says in the log where secrets are kept without a secret
// service; the temporaries of an interrupted snapshot (its journal too) or export go, and a clean
// stop leaves the write-ahead log empty.
TEST_F(Startup, TheStatementLibraryIsOnAndTheLogNamesTheSecretsFile) {
  const auto old_folder = data() / "Statements" / "2024" / "Checking";
  std::filesystem::create_directories(old_folder);
  std::ofstream(old_folder / "2024-03 First Bank 1234 statement.pdf") << "march";

  // What a crash cut short: a snapshot's temporary and an export's; a finished export stays.
  const auto stamp = *osprey_backup::LocalDateTime::make(2026, 1, 4, 2, 0, 0);
  const auto left_backup =
      data() / "Backups" /
      (".." + fin_app::db_backup::naming({{}, backups::computer_id()}).file_name(stamp, 1) +
       ".partial.tmp");
  const auto left_journal = std::filesystem::path(left_backup.native() + "-journal");
  const auto left_export = data() / "Exports" / ".marlow-0123456789abcdef.tmp";
  const auto finished = data() / "Exports" / "lines.csv";
  for (const auto& file : {left_backup, left_journal, left_export, finished}) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "part";
  }

  auto marlow = start();
  const auto ready = marlow->line_matching(ready_line, 60s);
  ASSERT_TRUE(ready) << marlow->error_text();
  EXPECT_FALSE(std::filesystem::exists(left_backup));
  EXPECT_FALSE(std::filesystem::exists(left_journal));
  EXPECT_FALSE(std::filesystem::exists(left_export));
  EXPECT_EQ(read_file(finished), "part");
  const auto library = home_.path() / "Documents" / "Marlow";
  EXPECT_EQ(read_file(library / "Statements/First Bank/2024/2024-03 First Bank 1234 statement.pdf"),
            "march");
  EXPECT_FALSE(std::filesystem::exists(data() / "Statements"));

  const std::string csv = "Date,Description,Amount\n2026-01-05,ZZQ COFFEE,-4.50\n";
  std::string bytes;
  for (const char c : csv) bytes += (bytes.empty() ? "" : ",") + std::to_string(int(c));
  httplib::Client client("127.0.0.1", std::stoi((*ready)[1]));
  client.set_read_timeout(60s);
  auto answer = client.Post(
      "/ipc/import_file", {{"Authorization", "Bearer " + (*ready)[2]}},
      R"({"name":"jan.csv","bytes":[)" + bytes + R"(],"account":"Acme","kind":"checking"})",
      "application/json");
  ASSERT_TRUE(answer);
  const auto reply = fin_core::json::parse(answer->body);
  ASSERT_TRUE(reply && (*reply)["ok"] == true) << answer->body;
  const auto filed = (*reply)["value"]["filedAs"];
  ASSERT_TRUE(filed.is_string()) << answer->body;
  EXPECT_EQ(filed, "Statements/Acme/2026/2026-01-05 Acme Checking statement.csv");
  EXPECT_EQ(read_file(library / filed.get<std::string>()), csv);

  marlow->signal(SIGTERM);
  EXPECT_EQ(marlow->wait(30s), 0);
  // The clean stop folded the import's changes into the books: the log beside them is empty.
  const auto wal = data() / "marlow.db-wal";
  EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0)
      << std::filesystem::file_size(wal) << " bytes left in the log";
  const std::string log = read_file(data() / "Logs" / "marlow.log");
  const std::string said = "no secret service answers; secrets are kept in ";
  const auto first = log.find(said);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(said, first + 1), std::string::npos) << log;
}

// A clean stop keeps the account sums in the store, so the next start's first `accounts` reads
// them rather than adding up every line: a kept sum lifted while the program is stopped shows.
TEST_F(Startup, AStopKeepsTheAccountSumsForTheNextStart) {
  using Ready = std::vector<std::string>;  // the port and the token
  const auto post = [](const Ready& ready, const std::string& command, const std::string& body) {
    httplib::Client client("127.0.0.1", std::stoi(ready[1]));
    client.set_read_timeout(60s);
    auto answer = client.Post("/ipc/" + command, {{"Authorization", "Bearer " + ready[2]}}, body,
                              "application/json");
    return answer ? answer->body : "no answer";
  };
  const auto balance = [&](const Ready& ready) {
    const auto parsed = fin_core::json::parse(post(ready, "accounts", "{}"));
    if (!parsed || !(*parsed)["value"].is_array() || (*parsed)["value"].size() != 1)
      return std::string("no one account");
    return (*parsed)["value"][0]["balanceCents"].dump();
  };
  const auto sql = [&](const char* text) {
    sqlite3* raw = nullptr;
    std::string out;
    const std::string key = stored_key();
    if (sqlite3_open((data() / "marlow.db").c_str(), &raw) == SQLITE_OK &&
        sqlite3_key(raw, key.data(), static_cast<int>(key.size())) == SQLITE_OK) {
      char* error = nullptr;
      sqlite3_exec(
          raw, text,
          [](void* into, int, char** values, char**) {
            *static_cast<std::string*>(into) += values[0] ? values[0] : "null";
            return 0;
          },
          &out, &error);
      if (error) out = error;
      sqlite3_free(error);
    }
    sqlite3_close(raw);
    return out;
  };

  {
    auto marlow = start();
    const auto ready = marlow->line_matching(ready_line, 60s);
    ASSERT_TRUE(ready) << marlow->error_text();
    const std::string csv =
        "Date,Description,Amount\n2026-01-05,ZZQ COFFEE,-4.50\n2026-01-06,ZZQ PAY,100.00\n";
    std::string bytes;
    for (const char c : csv) bytes += (bytes.empty() ? "" : ",") + std::to_string(int(c));
    const auto imported =
        post(*ready, "import_statement",
             R"({"bytes":[)" + bytes + R"(],"account":"Acme","kind":"checking"})");
    ASSERT_EQ(imported.rfind(R"({"ok":true)", 0), 0u) << imported;
    EXPECT_EQ(balance(*ready), "9550");
    marlow->signal(SIGTERM);
    ASSERT_EQ(marlow->wait(30s), 0);
  }
  EXPECT_EQ(sql("SELECT count(*) FROM account_block_kept"), "1");
  EXPECT_EQ(sql("UPDATE account_block_sum SET lo = lo + 100000; SELECT changes()"), "1");

  auto again = start();
  const auto ready = again->line_matching(ready_line, 60s);
  ASSERT_TRUE(ready) << again->error_text();
  EXPECT_EQ(balance(*ready), "109550");
  again->signal(SIGTERM);
  EXPECT_EQ(again->wait(30s), 0);
}

TEST_F(Startup, AnEncryptedStoreWithoutItsKeyIsAFatalStart) {
  {
    auto first = start();
    ASSERT_TRUE(first->line_matching(ready_line, 60s)) << first->error_text();
    first->signal(SIGTERM);
    ASSERT_EQ(first->wait(30s), 0);
  }
  std::filesystem::remove(secrets());

  auto again = start();
  EXPECT_EQ(again->wait(60s), 101);
  const std::string missing =
      "The encryption key for your data is missing from the system keychain, so the existing "
      "database cannot be opened. Restore the key or move the file aside to start fresh.";
  const std::string errors = again->error_text();
  EXPECT_NE(errors.find("Marlow could not start: " + missing + "\n"), std::string::npos) << errors;
  // The note holds the later text: the crash.
  const std::string note = read_file(home_.path() / "Marlow-startup-error.txt");
  EXPECT_EQ(note.rfind("Marlow crashed: Marlow could not start: " + missing, 0), 0u) << note;
  EXPECT_EQ(note.back(), '\n');
  EXPECT_TRUE(stored_key().empty());
}

TEST_F(Startup, ASecondStartHandsItsDeepLinkToTheRunningCopy) {
  auto running = start();
  const auto ready = running->line_matching(ready_line, 60s);
  ASSERT_TRUE(ready) << running->error_text();

  std::string events;
  std::atomic<bool> connected{false};
  httplib::Client client("127.0.0.1", std::stoi((*ready)[1]));
  client.set_read_timeout(60s);
  std::thread reader([&] {
    client.Get("/events", {{"Authorization", "Bearer " + (*ready)[2]}},
               [&](const char* data, std::size_t length) {
                 events.append(data, length);
                 connected = true;
                 return events.find("\n\n", events.find("event:")) == std::string::npos;
               });
  });
  while (!connected) std::this_thread::sleep_for(10ms);

  const std::string link = "marlow://plaid?public_token=p&institution=Bank&state=s";
  auto second = start({link});
  EXPECT_EQ(second->wait(30s), 0) << second->error_text();
  EXPECT_FALSE(second->line_matching(ready_line, 0s));
  reader.join();
  EXPECT_NE(events.find("event: deep-link://new-url\ndata: [\"" + link + "\"]\n\n"),
            std::string::npos)
      << events;

  // Another data folder is another copy.
  auto other = start({}, {"XDG_DATA_HOME=" + (home_.path() / "other").string()});
  EXPECT_TRUE(other->line_matching(ready_line, 60s)) << other->error_text();
  other->signal(SIGTERM);
  EXPECT_EQ(other->wait(30s), 0);
  running->signal(SIGTERM);
  EXPECT_EQ(running->wait(30s), 0);
}

TEST_F(Startup, EverythingItMakesIsPrivateAndNeedsNoSharedFolder) {
  // Without a runtime folder, and with the old shared place taken by someone else.
  const std::filesystem::path shared = "/tmp/marlow-" + std::to_string(::geteuid());
  const bool taken_here = !std::filesystem::exists(shared);
  if (taken_here) std::ofstream(shared) << "not a folder";
  std::vector<std::string> env = environment();
  std::erase_if(env, [](const std::string& e) { return e.rfind("XDG_RUNTIME_DIR=", 0) == 0; });
  Child running({MARLOW_BINARY}, env);
  const auto ready = running.line_matching(ready_line, 60s);
  if (taken_here) std::filesystem::remove(shared);
  ASSERT_TRUE(ready) << running.error_text();

  // The store writes its log once a change is made.
  httplib::Client client("127.0.0.1", std::stoi((*ready)[1]));
  auto added =
      client.Post("/ipc/add_manual_account", {{"Authorization", "Bearer " + (*ready)[2]}},
                  R"({"name":"Cash","kind":"Cash","balanceCents":100})", "application/json");
  ASSERT_TRUE(added);
  const std::string lock = SingleInstance::name_for(data()) + ".lock";
  const std::pair<std::filesystem::path, unsigned> modes[] = {
      {data(), 0700},
      {data() / "marlow.db", 0600},
      {data() / "marlow.db-wal", 0600},
      {data() / "marlow.db-shm", 0600},
      {data() / "Logs", 0700},
      {data() / "Logs/marlow.log", 0600},
      {data() / lock, 0600},
  };
  for (const auto& [path, mode] : modes) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(mode_of(path), mode);
  }
  running.signal(SIGTERM);
  EXPECT_EQ(running.wait(30s), 0);
}

TEST_F(Startup, TheAssistantModeIsChosenByAnExactArgument) {
  // Without data the server still answers, with the reason; the end of input ends it.
  Child mcp({MARLOW_BINARY, "--log", "--mcp"}, environment(),
            std::string(R"({"id":1,"method":"ping"})") + "\n");
  EXPECT_EQ(mcp.rest_of_output(30s), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
  EXPECT_EQ(mcp.wait(30s), 0);
  EXPECT_FALSE(std::filesystem::exists(data())) << "the server made the data folder";

  auto desktop = start({"--mcp=1"});
  EXPECT_TRUE(desktop->line_matching(ready_line, 60s)) << desktop->error_text();
  desktop->signal(SIGTERM);
  EXPECT_EQ(desktop->wait(30s), 0);
}

// The real server on a real store, line by line as an assistant writes them: every line it writes
// is an answer, blank lines and notifications get none, a line that is not UTF-8 is answered as
// one that does not parse and the next is read, and the end of input ends it normally.
TEST_F(Startup, TheAssistantServerAnswersOnlyRequestsAndGoesOnAfterBadInput) {
  {
    auto desktop = start();  // makes the store and its key
    ASSERT_TRUE(desktop->line_matching(ready_line, 60s)) << desktop->error_text();
    desktop->signal(SIGTERM);
    ASSERT_EQ(desktop->wait(30s), 0);
  }
  const std::string requests =
      "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"accounts\"}}\r\n"
      "\n  \n"
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
      "{\"id\":99999999999999999999999,\"method\":\"ping\"}\n"
      "{\"id\":3,\"method\":\"ping\",\"x\":\"\xc3\x28\"}\n"
      "{\"id\":4,\"method\":\"ping\"}\n";
  Child mcp({MARLOW_BINARY, "--mcp"}, {"HOME=" + home_.path().string(), "PATH=/usr/bin:/bin"},
            requests);
  const std::string off =
      "Assistant access is off in Marlow. To let this assistant read your Marlow data, open "
      "Marlow, go to Settings, Assistants, and turn on \\\"Let AI assistants read my Marlow "
      "data\\\".";
  EXPECT_EQ(mcp.rest_of_output(30s),
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"" + off +
                "\",\"type\":\"text\"}],\"isError\":true}}\n"
                "{\"id\":99999999999999999999999,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
                "{\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null,"
                "\"jsonrpc\":\"2.0\"}\n"
                "{\"id\":4,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
  EXPECT_EQ(mcp.wait(30s), 0);
  EXPECT_EQ(mcp.error_text(), "");
}

// The desktop and assistant sessions on one store, as a person runs them: a session that ends
// leaves the desktop's write-ahead log in place, so a line the desktop adds afterwards reaches the
// next session and survives the desktop's sudden end.
TEST_F(Startup, AnAssistantSessionThatEndsLeavesTheDesktopsLogAndLines) {
  auto desktop = start();
  auto ready = desktop->line_matching(ready_line, 60s);
  ASSERT_TRUE(ready) << desktop->error_text();
  const auto ipc = [&](const std::string& command, const std::string& args) {
    return send(*ready, command, args);
  };
  // One session: the handshake and one tool, then the end of its input.
  const auto session = [&](const std::string& tool, const std::string& args) {
    Child mcp({MARLOW_BINARY, "--mcp"}, environment(),
              R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":)"
              R"("2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
              "\n"
              R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":")" +
                  tool + R"(","arguments":)" + args + "}}\n");
    const std::string answers = mcp.rest_of_output(60s);
    EXPECT_EQ(mcp.wait(30s), 0) << mcp.error_text();
    return answers.substr(answers.find('\n') + 1);
  };
  ASSERT_NE(ipc("set_assistant_access", R"({"on":true})").find(R"("enabled":true)"),
            std::string::npos);
  ASSERT_EQ(ipc("add_manual_account", R"({"name":"Cash","kind":"Cash","balanceCents":100})"),
            R"({"ok":true,"value":1})");
  ASSERT_NE(ipc("accounts", "{}").find(R"("name":"Cash")"), std::string::npos);
  EXPECT_NE(session("accounts", "{}").find(R"(\"name\":\"Cash\")"), std::string::npos);

  for (const char* file : {"marlow.db-wal", "marlow.db-shm"})
    EXPECT_TRUE(std::filesystem::exists(data() / file)) << file << " is gone";
  ASSERT_EQ(ipc("add_transaction", R"({"accountId":1,"day":"2026-01-05","cents":-450,)"
                                   R"("payee":"ZZQ COFFEE","category":null,"note":""})"),
            R"({"ok":true,"value":1})");
  const std::string year = R"({"from":"2026-01-01","to":"2026-12-31"})";
  const std::string seen = session("transactions", year);
  EXPECT_NE(seen.find(R"(\"matched\":1)"), std::string::npos) << seen;
  EXPECT_NE(seen.find("ZZQ COFFEE"), std::string::npos) << seen;

  desktop->signal(SIGKILL);
  ASSERT_EQ(desktop->wait(30s), 128 + SIGKILL);
  desktop = start();
  ready = desktop->line_matching(ready_line, 60s);
  ASSERT_TRUE(ready) << desktop->error_text();
  const std::string kept = ipc("all_transactions", year);
  EXPECT_NE(kept.find(R"("payee":"ZZQ COFFEE")"), std::string::npos) << kept;
  desktop->signal(SIGTERM);
  EXPECT_EQ(desktop->wait(30s), 0);
}

// A hard link to the store among the files a person points Marlow at (a folder copied with
// links) is refused unopened, in a folder import, in a watched folder and as a bill's file in the
// library when its biller is renamed (left where it is while the rename goes on): the desktop keeps
// its lock on the store, so an assistant session that ends leaves its log, and a line added after
// survives the desktop's sudden end.
TEST_F(Startup, AFileThatIsTheStoreItselfLeavesTheDesktopsLockAndLines) {
  auto desktop = start();
  auto ready = desktop->line_matching(ready_line, 60s);
  ASSERT_TRUE(ready) << desktop->error_text();
  const auto ipc = [&](const std::string& command, const std::string& args) {
    return send(*ready, command, args);
  };
  const auto store = data() / "marlow.db";
  ASSERT_EQ(ipc("set_assistant_access", R"({"on":true})").find(R"("ok":true)"), 1u);
  ASSERT_EQ(ipc("add_manual_account", R"({"name":"Cash","kind":"Cash","balanceCents":100})"),
            R"({"ok":true,"value":1})");
  ASSERT_TRUE(fin_core::testing::locked_by(store, desktop->pid()));

  const auto statements = home_.path() / "Statements";
  const auto scans = home_.path() / "Scans";
  for (const auto& folder : {statements, scans}) std::filesystem::create_directories(folder);
  std::filesystem::create_hard_link(store, statements / "x.csv");
  std::filesystem::create_hard_link(store, scans / "scan.pdf");
  // Settled, as a scan waits for a file unchanged for a few seconds (the store's own writes go
  // to its log meanwhile).
  std::filesystem::last_write_time(scans / "scan.pdf",
                                   std::filesystem::file_time_type::clock::now() - 1min);
  const std::string refused = fin_core::json::write(
      fin_core::json::OrderedJson(std::string(fin_core::file_io::kStoreFile)));
  const std::string imported = ipc(
      "import_folder", R"({"path":")" + statements.string() + R"(","account":"Cash","kind":""})");
  EXPECT_NE(imported.find(R"({"name":"x.csv","error":)" + refused + "}"), std::string::npos)
      << imported;
  EXPECT_TRUE(fin_core::testing::locked_by(store, desktop->pid()));
  const std::string watched =
      ipc("add_watched_folder",
          R"({"path":")" + scans.string() + R"(","mode":"move","onlyFinancial":true})");
  ASSERT_EQ(watched.find(R"("ok":true)"), 1u) << watched;
  const std::string log = ipc("filing_log", "{}");
  EXPECT_NE(log.find(refused), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(scans / "scan.pdf"));
  EXPECT_TRUE(fin_core::testing::locked_by(store, desktop->pid()));

  const std::string bill =
      "City Power\nAmount due 42.50\nDue date 03/01/2026\nStatement date 02/15/2026\n";
  std::string bytes;
  for (const char c : bill) bytes += (bytes.empty() ? "" : ",") + std::to_string(int(c));
  const auto filed = fin_core::json::parse(
      ipc("file_document", R"({"name":"power.txt","bytes":[)" + bytes + "]}"));
  ASSERT_TRUE(filed && (*filed)["ok"] == true && (*filed)["value"].size() == 1u);
  const auto& doc = (*filed)["value"][0];
  ASSERT_EQ(doc["kind"], "Bill") << doc.dump();
  const auto library = home_.path() / "Documents" / "Marlow";
  const auto bill_file = library / doc["filedAs"].get<std::string>();
  std::filesystem::remove(bill_file);
  std::filesystem::create_hard_link(store, bill_file);
  EXPECT_EQ(ipc("rename_biller", fmt::format(R"({{"documentId":{},"name":"City Light"}})",
                                             doc["documentId"].get<std::int64_t>())),
            R"({"ok":true,"value":1})");
  EXPECT_TRUE(std::filesystem::equivalent(bill_file, store));
  EXPECT_FALSE(std::filesystem::exists(library / "Bills" / "City Light"));
  EXPECT_TRUE(fin_core::testing::locked_by(store, desktop->pid()));

  Child mcp({MARLOW_BINARY, "--mcp"}, environment(),
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":)"
            R"("2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
            "\n");
  EXPECT_NE(mcp.rest_of_output(60s).find(R"("id":1)"), std::string::npos);
  EXPECT_EQ(mcp.wait(30s), 0) << mcp.error_text();
  EXPECT_TRUE(std::filesystem::exists(data() / "marlow.db-wal"));
  ASSERT_EQ(ipc("add_transaction", R"({"accountId":1,"day":"2026-01-05","cents":-450,)"
                                   R"("payee":"ZZQ COFFEE","category":null,"note":""})"),
            R"({"ok":true,"value":1})");
  desktop->signal(SIGKILL);
  ASSERT_EQ(desktop->wait(30s), 128 + SIGKILL);
  desktop = start();
  ready = desktop->line_matching(ready_line, 60s);
  ASSERT_TRUE(ready) << desktop->error_text();
  const std::string kept = ipc("all_transactions", R"({"from":"2026-01-01","to":"2026-12-31"})");
  EXPECT_NE(kept.find(R"("payee":"ZZQ COFFEE")"), std::string::npos) << kept;
  desktop->signal(SIGTERM);
  EXPECT_EQ(desktop->wait(30s), 0);
}

}  // namespace
}  // namespace marlow_desktop_lib
