/*
 * Fixes the JSON form of a single change operation in both directions. The first test writes
 * operations built in code and reads them back; the second feeds hand-written JSON to the reader
 * to show which gaps it fills and which it refuses. The two differ on purpose: writing has one
 * exact form, reading accepts more.
 */
#include "fin_sync/op.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace {

using fin_sync::op::Op;
using fin_sync::op::OpKind;
using fin_sync::testing::stamp;

TEST(OpJson, WritesEveryKeyInOrderAndBaseOnlyWhenKnown) {
  const std::pair<Op, const char*> cases[] = {
      {Op::set("txn", "x:1", "cents", -1250, stamp(5, 0, "aa")),
       R"({"schema":1,"table":"txn","gid":"x:1","kind":"set","field":"cents","value":-1250,)"
       R"("at":{"ms":5,"n":0,"dev":"aa"}})"},
      {Op::set("setting", "budgets",
               "food\x1f"
               "limit",
               fin_sync::json::Json::parse(R"({"b":1.0,"a":[]})"), stamp(5, 1, "aa"))
           .after(stamp(4, 0, "bb")),
       R"({"schema":1,"table":"setting","gid":"budgets","kind":"set","field":"food\u001flimit",)"
       R"("value":{"a":[],"b":1.0},"at":{"ms":5,"n":1,"dev":"aa"},"base":{"ms":4,"n":0,"dev":"bb"}})"},
      {Op::delete_row("account", "a:9", stamp(6, 0, "aa")),
       R"({"schema":1,"table":"account","gid":"a:9","kind":"delete","field":"","value":null,)"
       R"("at":{"ms":6,"n":0,"dev":"aa"}})"},
      {Op::set("txn", "x:1", "payee", "A", stamp(5, 0, "aa"))
           .after(stamp(1, 0, "aa"))
           .after(std::nullopt),
       R"({"schema":1,"table":"txn","gid":"x:1","kind":"set","field":"payee","value":"A",)"
       R"("at":{"ms":5,"n":0,"dev":"aa"}})"},
  };
  for (const auto& [op, text] : cases) {
    SCOPED_TRACE(text);
    const std::string written = fin_sync::op::ops_text({op});
    EXPECT_EQ(written, std::string("[") + text + "]");
    // Reading back must give an equal operation, so nothing the comparison covers may be lost in
    // the text.
    const auto back = fin_sync::op::parse_ops(written);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->front(), op);
  }
}

// Folds success and failure into one string, so both fit in the same table. The text must be valid
// JSON, since only read_op may fail here, not the parse before it.
std::string outcome(const std::string& text) {
  const auto op = fin_sync::op::read_op(*fin_sync::json::parse(text));
  if (!op) return op.error();
  std::string out = std::string(fin_sync::op::kind_text(op->kind)) + " field=" + op->field +
                    " value=" + op->value.dump() + " base=" + (op->base ? op->base->dev : "none");
  return out;
}

TEST(OpJson, ReadsWithDefaultsAndRefusesWhatIsNotAnOperation) {
  const std::string at = R"("at":{"ms":5,"n":0,"dev":"aa"})";
  // A missing field becomes empty text, a missing value null, and a null base counts as none, but
  // a null field is an error. Schema 2 and the unknown key "later" are accepted. 4294967296 is one
  // more than 32 unsigned bits can hold, hence out of range. An incomplete base is refused, not
  // dropped.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"schema":1,"table":"txn","gid":"x:1","kind":"set",)" + at + "}",
       "set field= value=null base=none"},
      {R"({"schema":1,"table":"txn","gid":"x:1","kind":"set","base":null,"later":{"x":1},)" + at +
           "}",
       "set field= value=null base=none"},
      {R"({"schema":2,"table":"t","gid":"g","kind":"delete","field":"f","value":[1],"base":{"ms":1,"n":0,"dev":"bb"},)" +
           at + "}",
       "delete field=f value=[1] base=bb"},
      {R"({"schema":1,"table":"txn","gid":"x:1","kind":"Set",)" + at + "}",
       "unknown operation kind `Set`"},
      {R"({"schema":1,"table":"txn","gid":"x:1","kind":"set"})", "missing field `at`"},
      {R"({"table":"txn","gid":"x:1","kind":"set",)" + at + "}", "missing field `schema`"},
      {R"({"schema":4294967296,"table":"txn","gid":"x:1","kind":"set",)" + at + "}",
       "field `schema` is out of range"},
      {R"({"schema":1,"table":"txn","gid":"x:1","kind":"set","field":null,)" + at + "}",
       "invalid type for field `field`: expected a string"},
      {R"({"schema":1,"table":"txn","gid":"x:1","kind":"set","base":{"ms":1},)" + at + "}",
       "missing field `n`"},
      {"[1]", "invalid type: expected an object"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(outcome(text), want);
  }
  EXPECT_FALSE(fin_sync::op::parse_ops(R"({"not":"a list"})"));
  // An operation that cannot be read fails the list. An empty list, by contrast, is a valid result
  // with no operations.
  EXPECT_FALSE(fin_sync::op::parse_ops(R"([{"schema":1}])"));
  EXPECT_EQ(fin_sync::op::parse_ops("[]")->size(), 0u);
}

}  // namespace
