// The grammar compiler: golden grammars of the seven tasks, and small schemas whose rules are
// pinned line by line.
#include <gtest/gtest.h>

#include "fin_ai/grammar.hpp"
#include "fin_ai/task.hpp"
#include "fin_core/testing/temp_folder.hpp"

namespace {

using nlohmann::json;

// Returns the error text in place of the rules when compiling fails, so one table can hold both
// kinds of expected result.
std::string compile(const char* schema) {
  const auto r = fin_ai::grammar::json_schema_to_gbnf(json::parse(schema));
  if (!r) return r.error().text();
  // The named rules only; the fixed text is pinned by the golden grammars.
  const auto fixed = r->rfind(fin_ai::grammar::fixed_rules);
  // The fixed rules must be the very end of the grammar, with nothing after them.
  EXPECT_EQ(fixed + fin_ai::grammar::fixed_rules.size(), r->size());
  return r->substr(0, fixed);
}

TEST(Grammar, TaskGrammarsMatchTheirGoldenFiles) {
  // Pins the length in bytes, so a change to the shared text is reported here as well as in each
  // golden file.
  EXPECT_EQ(fin_ai::grammar::fixed_rules.size(), 306U);
  for (const auto& spec : fin_ai::task::all()) {
    SCOPED_TRACE(std::string(spec.id));
    const auto g = fin_ai::grammar::json_schema_to_gbnf(*spec.schema_value());
    // A schema that does not compile ends the test here, as there is no grammar to compare; a mere
    // difference below lets the other tasks go on.
    ASSERT_TRUE(g) << g.error().text();
    // One file for each task, named after its id and compared byte for byte.
    const std::string golden = fin_core::testing::read_file(std::string(FIN_AI_GOLDEN) + "/" +
                                                            std::string(spec.id) + ".gbnf");
    EXPECT_EQ(*g, golden);
  }
}

TEST(Grammar, WhatifRulesKeepRequiredKeysInKeyOrder) {
  const auto g =
      fin_ai::grammar::json_schema_to_gbnf(*fin_ai::task::by_id("whatif")->schema_value());
  ASSERT_TRUE(g);
  // rfind() with position 0 can only match at the start, so a result of 0 means that the grammar
  // begins with this text. The list has no optional group around its items, so at least one change
  // is demanded.
  EXPECT_EQ(g->rfind("root ::= \"{\" ws \"\\\"changes\\\"\" ws \":\" ws \"[\" ws root-item-1 "
                     "(\",\" ws root-item-1)* \"]\" ws \"}\" ws\n",
                     0),
            0U);
  // Keys come in alphabetical order: age, kind, person. None of them is in an optional group, so
  // the model must write all three, and the constant kind becomes a literal.
  const std::string first_shape =
      "root-item-1 ::= (\"{\" ws \"\\\"age\\\"\" ws \":\" ws integer \",\" ws \"\\\"kind\\\"\" ws "
      "\":\" ws "
      "\"\\\"retireAt\\\"\" ws \",\" ws \"\\\"person\\\"\" ws \":\" ws integer \"}\" ws | ";
  EXPECT_NE(g->find(first_shape), std::string::npos);
}

// Some cases pin which keyword wins. minLength leaves no trace in the rule, an enum is used even
// when the type beside it disagrees, and an allOf with one part replaces the type next to it.
// Keywords the compiler cannot express give an error that names the cause.
TEST(Grammar, Cases) {
  // Optional properties become one alternative for each possible first key. With a and b these are
  // a with an optional b after it, b alone, or nothing, so a comma can never come first. Keys are
  // sorted, although b is written first in that schema.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type":"string","minLength":5})", "root ::= string\n"},
      {R"({"type":"object"})", "root ::= \"{\" ws  \"}\" ws\n"},
      {R"({"type":"object","properties":{"b":{"type":"integer"},"a":{"type":"integer"}}})",
       "root ::= \"{\" ws (\"\\\"a\\\"\" ws \":\" ws integer (\",\" ws \"\\\"b\\\"\" ws \":\" ws "
       "integer)? | "
       "\"\\\"b\\\"\" ws \":\" ws integer | ) \"}\" ws\n"},
      {R"({"type":"array","items":{"type":"array","items":{"type":"integer"}}})",
       "root ::= \"[\" ws (root-item-2 (\",\" ws root-item-2)*)? \"]\" ws\n"
       "root-item-1 ::= integer\n"
       "root-item-2 ::= \"[\" ws (root-item-1 (\",\" ws root-item-1)*)? \"]\" ws\n"},
      {R"({"$ref":"#/$defs/my_thing","$defs":{"my_thing":{"type":"boolean"}}})",
       "def-my-thing ::= boolean\nroot ::= def-my-thing\n"},
      {R"({"type":"array","items":{"$ref":"#/$defs/x"},"$defs":{"x":{"anyOf":[{"$ref":"#/$defs/x"},{"type":"null"}]}}})",
       "def-x ::= (def-x | null)\nroot ::= \"[\" ws (root-item-1 (\",\" ws root-item-1)*)? \"]\" "
       "ws\nroot-item-1 ::= def-x\n"},
      {R"({"$ref":"other.json#/x"})",
       "invalid input: schema not supported by the grammar compiler: external $ref other.json#/x"},
      {R"({"$ref":"#/nowhere"})",
       "invalid input: schema not supported by the grammar compiler: unresolved $ref #/nowhere"},
      {R"({"type":"object","required":["a"]})",
       "invalid input: schema not supported by the grammar compiler: required property a has no "
       "schema"},
      {R"({"allOf":[{"type":"null"}],"type":"string"})", "root ::= null\n"},
      {R"({"allOf":[{"type":"null"},{"type":"null"}]})",
       "invalid input: schema not supported by the grammar compiler: allOf with several parts"},
      {R"({"const":{"b":[1,"x"],"a":null}})",
       "root ::= \"{\\\"a\\\":null,\\\"b\\\":[1,\\\"x\\\"]}\" ws\n"},
      {R"({"enum":["a\tb", "q\"\\"],"type":"integer"})",
       "root ::= (\"\\\"a\\\\tb\\\"\" | \"\\\"q\\\\\\\"\\\\\\\\\\\"\") ws\n"},
      {R"({"type":["integer","null"]})", "root ::= (integer | null)\n"},
      {R"({"type":[]})", "root ::= ()\n"},
      {R"({"type":["integer",3]})",
       "invalid input: schema not supported by the grammar compiler: non-string type"},
      {R"({"type":"date"})",
       "invalid input: schema not supported by the grammar compiler: type date"},
      {R"({"type":"array"})",
       "invalid input: schema not supported by the grammar compiler: array without items"},
      {R"({"minimum":3})",
       "invalid input: schema not supported by the grammar compiler: a schema needs type, enum, "
       "const, anyOf, oneOf or $ref"},
      {R"([1])",
       "invalid input: schema not supported by the grammar compiler: a schema must be an object"},
      {R"({"type":"object","properties":{"a":5}})",
       "invalid input: schema not supported by the grammar compiler: a schema must be an object"},
  };
  // The expected rules stand in name order, def- before root. For nested arrays the inner item
  // takes number 1 and the outer one 2. A definition that refers to itself is written as a
  // reference to its own rule name, so compiling it ends.
  for (const auto& [schema, want] : cases) {
    SCOPED_TRACE(schema);
    EXPECT_EQ(compile(schema), want);
  }
}

TEST(Grammar, LiteralsAndRuleNames) {
  // Two layers of quoting: the value is first written as JSON with its quotes, and these are then
  // escaped inside the grammar's own literal.
  EXPECT_EQ(fin_ai::grammar::json_lit(json("retireAt")), "\"\\\"retireAt\\\"\"");
  // Line breaks and backslashes are escaped, while é passes through unchanged.
  EXPECT_EQ(fin_ai::grammar::lit("a\r\nb\\é"), "\"a\\r\\nb\\\\é\"");
  // Replacement goes by character and not by byte: the dot and é give one hyphen each, though é
  // takes two bytes in UTF-8.
  EXPECT_EQ(fin_ai::grammar::rule_name("my_thing.é2"), "my-thing--2");
}

}  // namespace
