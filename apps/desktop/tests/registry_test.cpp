// The command tables: names well formed and served once, and the page calling exactly the
// commands the program serves, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "commands/registry.hpp"

namespace marlow_desktop_lib {
namespace {

// Served for callers other than the page's screens: the program's own window and notices, the
// importer's older one-shot form, moves the page makes through other commands today, and the
// company pictures, which no screen shows yet.
const std::set<std::string> kNotOnThePage = {"downloads_folder", "import_statement", "os_notify",
                                             "set_merchant_name", "side_suggestions"};

// Called by the plan screens merged ahead of their commands; each leaves this list when its
// table row arrives.
const std::set<std::string> kAheadOfTheProgram = {};

bool well_formed_name(std::string_view name) {
  if (name.size() < 3 || name.size() > 25) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return true;
}

bool camel_case(std::string_view key) {
  if (key.empty() || !(key[0] >= 'a' && key[0] <= 'z')) return false;
  for (const char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::set<std::string> served_names() {
  std::set<std::string> names;
  for (const commands::Command* row : commands::served()) names.emplace(row->name);
  return names;
}

// The command names of every `invoke<…>('name', …)` in the page's sources.
std::set<std::string> page_calls() {
  const std::regex call(R"(\binvoke\s*(<[^(]*>)?\s*\(\s*'([a-z_]+)')");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(MARLOW_UI_SOURCE)) {
    const auto ext = entry.path().extension();
    if (ext != ".ts" && ext != ".tsx") continue;
    if (entry.path().filename().string().find(".test.") != std::string::npos) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it)
      names.insert((*it)[2].str());
  }
  return names;
}

TEST(Registry, EveryRowHasAWellFormedNameServedOnceAndCamelCaseKeys) {
  std::set<std::string_view> seen;
  for (const commands::Command* row : commands::served()) {
    EXPECT_TRUE(well_formed_name(row->name)) << row->name;
    EXPECT_TRUE(seen.insert(row->name).second) << "served twice: " << row->name;
    EXPECT_EQ(commands::find(row->name), row) << row->name;
    for (const std::string_view key : row->keys()) EXPECT_TRUE(camel_case(key)) << row->name;
  }
  EXPECT_EQ(commands::find("no_such_command"), nullptr);
}

TEST(Registry, ThePageCallsExactlyTheServedCommands) {
  const std::set<std::string> served = served_names();
  const std::set<std::string> called = page_calls();
  ASSERT_FALSE(called.empty()) << "no calls found under " << MARLOW_UI_SOURCE;
  for (const std::string& name : called) {
    EXPECT_EQ(served.count(name) == 1, kAheadOfTheProgram.count(name) == 0)
        << name << (served.count(name) ? " is served now: take it off the list" : " is not served");
  }
  for (const std::string& name : served) {
    EXPECT_EQ(called.count(name) == 0, kNotOnThePage.count(name) == 1)
        << name
        << (called.count(name) ? " is called by the page: take it off the list"
                               : " is served but the page never calls it");
  }
}

}  // namespace
}  // namespace marlow_desktop_lib
