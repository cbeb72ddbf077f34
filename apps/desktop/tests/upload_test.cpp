// Files sent raw through the dispatcher: the bytes fill the parameter `bytes`, the other
// arguments come as JSON beside them, and the answers are those of the same file sent as a JSON
// list of numbers.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;

constexpr std::string_view kCsv =
    "Date,Description,Amount\n"
    "2026-01-05,ZZQ COFFEE,-4.50\n"
    "2026-01-10,ZZQ PAYROLL,2000.00\n";

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

class Upload : public CommandsTest {
 protected:
  // The answer to a request whose file travelled raw beside `json`.
  std::string raw(std::string_view command, std::string json, std::string_view file) {
    auto [responder, reply] = shell::Responder::make();
    if (!handler(command, shell::IpcArgs(std::move(json), bytes_of(file)), responder)) {
      return "not handled";
    }
    auto got = reply.get();
    return got ? *got : "! " + got.error();
  }
};

TEST_F(Upload, ARawFileReadsAsItsByteList) {
  std::string list = "[";
  for (const char c : kCsv) list += fmt::format("{}{}", list.size() > 1 ? "," : "", int{c});
  EXPECT_EQ(raw("csv_preview", "{}", kCsv), answer("csv_preview", R"({"bytes":)" + list + "]}"));
  // A command on the worker pool takes the file the same way.
  const std::string report =
      raw("import_file", R"({"name":"jan.csv","account":"Acme Bank","kind":"checking"})", kCsv);
  EXPECT_NE(report.find(R"("parsed":2,"added":2)"), std::string::npos) << report;
}

// A list of byte values is read apart from the other arguments, and a list that holds anything
// else is read, and refused, as any list is.
TEST_F(Upload, AByteListReadsAsTheRawFileAndOtherListsAsBefore) {
  std::string list;
  for (const char c : kCsv) list += fmt::format("{}{}", list.empty() ? "" : ",", int{c});
  const std::string preview = raw("csv_preview", "{}", kCsv);
  const std::pair<std::string, std::string> cases[] = {
      {R"({"bytes":[)" + list + "]}", preview},
      {R"({"other":{"bytes":[1]},"bytes":[)" + list + "]}", preview},
      {R"({"bytes":[1,300]})",
       "! invalid args `bytes` for command `csv_preview`: invalid value: integer `300`, expected "
       "u8"},
      {R"({"bytes":[7,-1]})",
       "! invalid args `bytes` for command `csv_preview`: invalid value: integer `-1`, expected "
       "u8"},
      {R"({"bytes":[1,"a",2]})",
       "! invalid args `bytes` for command `csv_preview`: invalid type: string \"a\", expected "
       "u8"},
      {R"({"bytes":[1],"bytes":[2]})",
       "! invalid args `bytes` for command `csv_preview`: duplicate field `bytes`"},
      {R"({"bytes":[]})", answer("csv_preview", R"({"bytes":[]})")},
  };
  for (const auto& [json, want] : cases) {
    SCOPED_TRACE(json.substr(0, 60));
    EXPECT_EQ(answer("csv_preview", json), want);
  }
}

TEST_F(Upload, TheOtherArgumentsMustComeBesideIt) {
  const std::string_view cases[][3] = {
      {"import_file", "",
       "! invalid args `name` for command `import_file`: command import_file expected a value "
       "for key name but the IPC call used a bytes payload"},
      {"import_file", R"({"account":"A","kind":"checking"})",
       "! invalid args `name` for command `import_file`: command import_file missing required "
       "key name"},
      {"csv_preview", R"({"bytes":[1]})",
       "! invalid args `bytes` for command `csv_preview`: duplicate field `bytes`"},
  };
  for (const auto& [command, json, want] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(raw(command, std::string(json), kCsv), want);
  }
}

}  // namespace
}  // namespace marlow_desktop_lib
