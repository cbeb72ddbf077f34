#include "fin_sync/seal.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fin_sync/labels.hpp"
#include "fin_sync/pair.hpp"
#include "fixtures.hpp"

namespace {

using fin_sync::seal::Batch;
using fin_sync::seal::SealError;
using fin_sync::testing::household_key;
using fin_sync::testing::sample_batch;
using fin_sync::testing::signer;
namespace seal = fin_sync::seal;

constexpr std::string_view HOUSEHOLD = "0123456789abcdef";

std::string outcome(const tl::expected<Batch, SealError>& opened) {
  return opened ? "opened" : std::string(seal::error_text(opened.error()));
}

// Opens as the partner "aa" of the sample batch's household would, expecting number 7.
std::string open_as_partner(const std::string& file, std::string_view household = HOUSEHOLD,
                            std::string_view device = "aa", std::uint64_t seq = 7) {
  return outcome(
      seal::open(file, household, device, seq, household_key(), signer().verifying_key()));
}

TEST(Seal, OpensToTheSameBatchWithANewNonceEachTime) {
  const Batch batch = sample_batch();
  const std::string one = seal::seal(batch, household_key(), signer());
  const std::string two = seal::seal(batch, household_key(), signer());
  EXPECT_NE(one, two);
  EXPECT_EQ(one.substr(0, 4), "MCH2");
  for (const auto& file : {one, two}) {
    const auto opened =
        seal::open(file, HOUSEHOLD, "aa", 7, household_key(), signer().verifying_key());
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, batch);
  }
}

TEST(Seal, TamperedFilesAreRefusedByTheirFirstFailedCheck) {
  const std::string file = seal::seal(sample_batch(), household_key(), signer());
  const std::size_t sig = file.size() - 64;
  struct Case {
    const char* where;
    std::size_t at;
    unsigned char flip;
    const char* want;
  };
  const Case cases[] = {
      {"magic", 0, 0x01, "not a Marlow change file"},
      {"nonce", 4, 0x01, "signature doesn't match the partner's device"},
      {"ciphertext", 40, 0x80, "signature doesn't match the partner's device"},
      {"tag", sig - 1, 0x01, "signature doesn't match the partner's device"},
      {"signature", sig, 0x01, "signature doesn't match the partner's device"},
      {"signature scalar past 2^253", file.size() - 1, 0x80, "not a Marlow change file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    std::string bad = file;
    bad[c.at] = static_cast<char>(static_cast<unsigned char>(bad[c.at]) ^ c.flip);
    EXPECT_EQ(open_as_partner(bad), c.want);
  }
  EXPECT_EQ(open_as_partner(file.substr(0, 107)), "not a Marlow change file");
  for (const char* magic : {"MCH1", "MCH2"})
    EXPECT_EQ(open_as_partner(std::string(107, 'M').replace(0, 4, magic)),
              "not a Marlow change file");
  EXPECT_EQ(open_as_partner("XXXX" + file.substr(4)), "not a Marlow change file");
  EXPECT_EQ(open_as_partner(""), "not a Marlow change file");
}

TEST(Seal, ReplayedAndForeignFilesDoNotOpen) {
  const std::string file = seal::seal(sample_batch(), household_key(), signer());
  // Replayed under another number or in another folder: its contents name the file it was.
  EXPECT_EQ(open_as_partner(file, HOUSEHOLD, "aa", 8), "contents don't match the file's name");
  EXPECT_EQ(open_as_partner(file, HOUSEHOLD, "bb", 7), "contents don't match the file's name");
  // Files of the first form bind their name into the encryption instead.
  const std::string first = fin_sync::testing::seal_plaintext(
      seal::batch_text(sample_batch()), HOUSEHOLD, "aa", 7, household_key(), signer());
  EXPECT_EQ(open_as_partner(first), "opened");
  EXPECT_EQ(open_as_partner(first, HOUSEHOLD, "aa", 8),
            "can't be opened with this household's key");
  // Another household, or a snapshot shown as a change file.
  EXPECT_EQ(open_as_partner(file, "fedcba9876543210", "aa", 7),
            "can't be opened with this household's key");
  auto snapshot = sample_batch();
  snapshot.household = seal::snapshot_household(HOUSEHOLD);
  const std::string snap = seal::seal(snapshot, household_key(), signer());
  EXPECT_EQ(open_as_partner(snap), "can't be opened with this household's key");
  EXPECT_EQ(open_as_partner(snap, seal::snapshot_household(HOUSEHOLD)), "opened");
  // Sealed under another household key (an old one, or another household's).
  EXPECT_EQ(open_as_partner(seal::seal(sample_batch(), household_key('2'), signer())),
            "can't be opened with this household's key");
  // Signed by another device's key than the partner's.
  EXPECT_EQ(open_as_partner(seal::seal(sample_batch(), household_key(), signer('b'))),
            "signature doesn't match the partner's device");
  EXPECT_EQ(seal::snapshot_household(""), "#snapshot");
}

TEST(Seal, ContentsMustBeABatchOfTheFileItClaims) {
  const auto key = household_key();
  const auto own = signer();
  // Each case in both forms: JSON in a first-form file, the compact form packed in today's.
  const auto first = [&](const std::string& plain) {
    return fin_sync::testing::seal_plaintext(plain, HOUSEHOLD, "aa", 7, key, own);
  };
  const auto packed = [&](const std::string& plain) {
    return seal::seal_text(plain, HOUSEHOLD, key, own);
  };
  auto other_device = sample_batch();
  other_device.device = "bb";
  auto other_number = sample_batch(8);
  auto other_household = sample_batch();
  other_household.household = "fedcba9876543210";
  const std::string head = R"({"schema":1,"household":"0123456789abcdef","device":"aa","seq":7,)";
  struct Case {
    std::string json, wire;
    const char* want;
  };
  const Case cases[] = {
      {"", "", "its contents aren't valid JSON"},
      {"[]", "[]", "its contents aren't set out as Marlow writes them"},
      {seal::batch_text(other_device), seal::wire_text(other_device),
       "contents don't match the file's name"},
      {seal::batch_text(other_number), seal::wire_text(other_number),
       "contents don't match the file's name"},
      {seal::batch_text(other_household), seal::wire_text(other_household),
       "contents don't match the file's name"},
      {head +
           R"("ops":[{"schema":1,"table":"t","gid":"g","kind":"replace","at":{"ms":1,"n":0,"dev":"aa"}}]})",
       head +
           R"("rows":[["t","g",[{"schema":1,"table":"t","gid":"g","kind":"replace","at":{"ms":1,"n":0,"dev":"aa"}}]]]})",
       "its contents aren't set out as Marlow writes them"},
      {head + R"("ops":[],"new":true})", head + R"("rows":[],"new":true})", "opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(open_as_partner(first(c.json)), c.want);
    EXPECT_EQ(open_as_partner(packed(c.wire)), c.want);
  }
  EXPECT_EQ(first("").size(), 108u);
  for (const auto& file : {first(R"({"schema":2,"household":"0123456789abcdef","device":"aa",)"
                                 R"("seq":7,"ops":[]})"),
                           packed(R"({"schema":2,"household":"0123456789abcdef","device":"aa",)"
                                  R"("seq":7,"rows":[]})")}) {
    const auto newer = seal::open(file, HOUSEHOLD, "aa", 7, key, own.verifying_key());
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->schema, 2u);  // the caller decides what a newer batch means
    EXPECT_TRUE(newer->read.empty());
  }
}

TEST(BatchWire, RunsOfOneRowWithStampsRelativeToTheWriter) {
  using fin_sync::op::Op;
  using fin_sync::testing::stamp;
  auto batch = Batch::make("h", "aa", 3, {});
  batch.ops = {Op::set("txn", "x:1", "cents", -120, stamp(10, 0, "aa")),
               Op::set("txn", "x:1", "payee", "Café", stamp(10, 1, "aa")).after(stamp(9, 4, "bb")),
               Op::set("txn", "x:2", "memo", nullptr, stamp(11, 0, "bb")),
               Op::delete_row("txn", "x:1", stamp(12, 0, "aa")),
               Op::set("setting", "goals", "", fin_sync::json::Json::object(), stamp(13, 0, "aa"))};
  auto newer = Op::set("txn", "x:1", "cents", 1, stamp(14, 0, "aa"));
  newer.schema = 2;
  batch.ops.push_back(newer);
  batch.read = {{"bb", 4}};
  const std::string wire = seal::wire_text(batch);
  EXPECT_EQ(wire,
            R"({"schema":1,"household":"h","device":"aa","seq":3,"rows":[)"
            R"(["txn","x:1",[["cents",-120,10,0],["payee","Café",10,1,"aa",9,4,"bb"]]],)"
            R"(["txn","x:2",[["memo",null,11,0,"bb"]]],["txn","x:1",[[null,null,12,0]]],)"
            R"(["setting","goals",[["",{},13,0]]],)"
            R"(["txn","x:1",[{"schema":2,"table":"txn","gid":"x:1","kind":"set","field":"cents",)"
            R"("value":1,"at":{"ms":14,"n":0,"dev":"aa"}}]]],"read":{"bb":4}})");
  const auto read = seal::parse_wire(wire);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, batch);
  const std::string head = R"({"schema":1,"household":"h","device":"aa","seq":3,)";
  for (const std::string rows :
       {R"("rows":[["txn","x:1",[["cents",1,10]]]])",
        R"("rows":[["txn","x:1",[["cents",1,10,0,"aa",9]]]])",
        R"("rows":[["txn","x:1",[[5,1,10,0]]]])", R"("rows":[["txn","x:1",[["cents",1,-1,0]]]])",
        R"("rows":[["txn","x:1",[["cents",1,10,4294967296]]]])",
        R"("rows":[["txn","x:1",[["cents",1,10,0,7]]]])", R"("rows":[["txn",[["cents",1,10,0]]]])",
        R"("ops":[])"}) {
    SCOPED_TRACE(rows);
    EXPECT_FALSE(seal::parse_wire(head + rows + "}"));
  }
}

// Values come out of the compact form exactly as the JSON reader makes them, kind included,
// however the text is spaced or its members ordered.
TEST(BatchWire, ReadsValuesAsTheJsonReaderDoes) {
  const std::string values[] = {"0",
                                "-0",
                                "7",
                                "-7",
                                "123456789012345678",
                                "-123456789012345678",
                                "18446744073709551615",
                                "18446744073709551616",
                                "-9223372036854775808",
                                "-9223372036854775809",
                                "1.5",
                                "1e3",
                                "-2E-2",
                                "true",
                                "false",
                                "null",
                                R"("")",
                                R"("Café")",
                                R"("a\"b\\c\u00e9\n")",
                                R"([1,{"a":[]},"]"])",
                                R"({"b":1,"a":"}{"})",
                                "[]",
                                "{}"};
  for (const auto& v : values) {
    SCOPED_TRACE(v);
    const auto want = fin_sync::json::parse(v);
    ASSERT_TRUE(want) << want.error();
    const std::string texts[] = {
        R"({"schema":1,"household":"h","device":"aa","seq":3,"rows":[["txn","x:1",[["f",)" + v +
            R"(,10,0]]]],"read":{}})",
        "\xEF\xBB\xBF { \"rows\" : [ [ \"txn\" , \"x:1\" , [ [ \"f\" ,\n" + v +
            "\t, 10 , 0 ] ] ] ] , \"extra\" : {\"k\": [1, 2.5]} , \"seq\" : 3 , \"device\" :"
            " \"aa\" , \"household\" : \"h\" , \"schema\" : 1 }\r\n"};
    for (const auto& text : texts) {
      const auto read = seal::parse_wire(text);
      ASSERT_TRUE(read) << read.error();
      ASSERT_EQ(read->ops.size(), 1u);
      const auto& op = read->ops[0];
      EXPECT_EQ(op.value.type(), want->type());
      EXPECT_TRUE(fin_sync::json::same(op.value, *want)) << op.value.dump();
      EXPECT_EQ(op.at, fin_sync::testing::stamp(10, 0, "aa"));
      EXPECT_EQ(read->household, "h");
      EXPECT_EQ(read->seq, 3u);
    }
  }
}

TEST(BatchWire, MalformedTextIsRefusedWhole) {
  const std::string valid =
      R"({"schema":1,"household":"h","device":"aa","seq":3,"rows":[["txn","x:1",[["cents",-1,10,0],)"
      R"(["payee","Caf\u00e9",10,1,"bb",9,4,"aa"],[null,null,12,0]]]],"read":{"bb":4}})";
  ASSERT_TRUE(seal::parse_wire(valid));
  // Cut anywhere short of its end.
  for (std::size_t n = 0; n < valid.size(); ++n)
    EXPECT_FALSE(seal::parse_wire(valid.substr(0, n))) << valid.substr(0, n);
  const std::string head = R"({"schema":1,"household":"h","device":"aa","seq":3,)";
  const auto op = [&](const std::string& o) {
    return head + R"("rows":[["txn","x:1",[)" + o + "]]]}";
  };
  const std::string refused[] = {
      // wrong types
      op(R"(["cents",1,"10",0])"), op(R"(["cents",1,10,0.5])"), op(R"(["cents",1,10,-1])"),
      op(R"([true,1,10,0])"), op(R"(["cents",1,10,0,"aa",9,4,5])"),
      op(R"(["cents",1,10,0,"aa",9])"), op(R"(["cents",1,10,0,"aa",9,4])"),
      op(R"(["cents",1,10,0,"aa",9,4,"aa",1])"), op("7"), op(R"("cents")"),
      head + R"("rows":[[1,"x:1",[]]]})", head + R"("rows":[["txn","x:1",[],4]]})",
      head + R"("rows":{}})", head + R"("rows":[],"read":[]})",
      head + R"("rows":[],"read":{"bb":"4"}})",
      R"({"schema":"1","household":"h","device":"aa","seq":3,"rows":[]})",
      R"({"schema":1,"household":7,"device":"aa","seq":3,"rows":[]})",
      // nesting
      op(R"([["cents",1,10,0]])"), head + R"("rows":[[["txn","x:1",[]]]]})",
      head + R"("rows":["txn","x:1",[]]})", op(R"(["cents",[1,2,10,0])"),
      op(R"(["cents",{"a":1,"a":2},10,0])"), op(R"(["cents",[1}],10,0])"),
      head + R"("rows":[],"x":{"a":1,])",
      // huge numbers
      op(R"(["cents",1,18446744073709551616,0])"), op(R"(["cents",1,10,4294967296])"),
      op(R"(["cents",1,1e3,0])"), op(R"(["cents",1e999,10,0])"),
      R"({"schema":4294967296,"household":"h","device":"aa","seq":3,"rows":[]})",
      R"({"schema":1,"household":"h","device":"aa","seq":18446744073709551616,"rows":[]})",
      // not JSON, or more than one batch
      op(R"(["cents",01,10,0])"), op(R"(["cents",nul,10,0])"), op(R"(["cents",nullx,10,0])"),
      op("[\"cents\",\"a\x01\",10,0]"), op("[\"cents\",\"\xC3\",10,0]"), op(R"(["cents",+1,10,0])"),
      head + R"("rows":[],"seq":3})", head + R"("rows":[],"read":{"bb":1,"bb":2}})",
      head + R"("rows":[]}})", head + R"("rows":[]} {})", head + R"("rows":[],})",
      R"({"schema":1,"household":"h","device":"aa","rows":[]})"};
  for (const auto& text : refused) EXPECT_FALSE(seal::parse_wire(text)) << text;
  // A member the reader does not know is checked as JSON and left, never held: a name repeated
  // inside it is not seen.
  EXPECT_TRUE(seal::parse_wire(head + R"("rows":[],"x":{"a":1,"a":2}})"));
  // Sealed, any of them is refused with the file's sentence.
  EXPECT_EQ(open_as_partner(seal::seal_text(refused[0], HOUSEHOLD, household_key(), signer())),
            "its contents aren't set out as Marlow writes them");
}

// A file whose text does not read is refused for what is wrong with it, in either form, never
// as though it were another file: text that is no UTF-8, a member given twice, a number no JSON
// value holds, text that is no JSON or a stream that does not unpack, and JSON that is not set
// out as a batch.
TEST(BatchWire, AFaultOfTheTextIsNamedForWhatItIs) {
  const std::string head = R"({"schema":1,"household":"0123456789abcdef","device":"aa","seq":7,)";
  const auto row = [&](const std::string& op) {
    return head + R"("rows":[["txn","x:1",[)" + op + "]]]}";
  };
  const std::string utf8 = "it holds text that isn't valid UTF-8";
  const std::string twice = "it gives one member twice in an object";
  const std::string number = "it holds a number too large to read";
  const std::string syntax = "its contents aren't valid JSON";
  const std::string shape = "its contents aren't set out as Marlow writes them";
  const std::pair<std::string, std::string> cases[] = {
      {row("[\"payee\",\"Caf\xC3\",10,0]"), utf8},
      {row(R"(["payee","\udc00",10,0])"), utf8},
      {row("[\"pay\xFF\",1,10,0]"), utf8},
      {row("[\"splits\",[{\"category\":\"\xED\xA0\x80\"}],10,0]"), utf8},
      {head + R"("rows":[],"seq":7})", twice},
      {row(R"(["splits",[{"cents":1,"cents":2}],10,0])"), twice},
      {head + R"("rows":[],"read":{"bb":1,"bb":2}})", twice},
      {row(R"({"schema":1,"kind":"set","kind":"set"})"), twice},
      {row(R"(["cents",1e400,10,0])"), number},
      {row("[\"cents\"," + std::string(2000, '9') + ",10,0]"), number},
      {row(R"(["cents",01,10,0])"), syntax},
      {row("[\"payee\",\"a\x01\",10,0]"), syntax},
      {head + R"("rows":[]} {})", syntax},
      {head + R"("rows":[)", syntax},
      {row(R"(["cents",1,"10",0])"), shape},
      {row(R"(["cents",1,10])"), shape},
      {row(R"(["cents",1,10,0,"aa",9,4,"aa",1])"), shape},
      {head + R"("ops":[]})", shape},
      {"[]", shape},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(open_as_partner(seal::seal_text(text, HOUSEHOLD, household_key(), signer())), want);
  }
  // The first form's JSON is read by the same reader.
  const std::string op =
      R"({"schema":1,"table":"txn","gid":"x:1","kind":"set","field":"payee","value":"@",)"
      R"("at":{"ms":1,"n":0,"dev":"aa"}})";
  const auto first = [&](const std::string& value) {
    std::string o = op;
    return fin_sync::testing::seal_plaintext(
        head + R"("ops":[)" + o.replace(o.find("\"@\""), 3, value) + "]}", HOUSEHOLD, "aa", 7,
        household_key(), signer());
  };
  EXPECT_EQ(open_as_partner(first("\"\xC3\"")), utf8);
  EXPECT_EQ(open_as_partner(first("1e400")), number);
  EXPECT_EQ(open_as_partner(first(R"({"a":1,"a":2})")), twice);
  // Sealed text that is no packed stream at all.
  std::string garbled =
      fin_sync::pair::encrypt(fin_sync::labels::kChangeMagic, household_key().bytes(),
                              seal::additional_data_v2(HOUSEHOLD), head);
  const auto signature = signer().sign(garbled);
  garbled.append(reinterpret_cast<const char*>(signature.data()), signature.size());
  EXPECT_EQ(open_as_partner(garbled), "its contents can't be unpacked");
}

// A first exchange's text is read in parts side by side: it must come out as one pass reads it,
// and a fault anywhere in it refuses the whole.
TEST(BatchWire, ALargeBatchReadsWholeAndRefusesAnyFault) {
  using fin_sync::op::Op;
  using fin_sync::testing::stamp;
  auto batch = Batch::make("h", "aa", 3, {});
  for (int row = 0; row < 30'000; ++row) {
    // Texts with brackets, quotes and commas inside, values that nest, stamps of another
    // writer and bases, and now and then an operation of a later schema.
    const std::string gid = "d:a:1|" + std::to_string(row) + (row % 7 == 0 ? "],[\"x" : "");
    for (int f = 0; f < 9; ++f) {
      fin_sync::json::Json value(row * 10 + f);
      if (f == 3) value = "Café ]],[[ \"" + gid;
      if (f == 4) value = fin_sync::json::Json::parse(R"([1,[2,{"a":[3]}],{"b":{}}])");
      batch.ops.push_back(
          Op::set("txn", gid, "f" + std::to_string(f), std::move(value),
                  stamp(1000 + row, static_cast<std::uint32_t>(f), f == 5 ? "bb" : "aa"))
              .after(f == 6 ? std::optional(stamp(9, 4, "bb")) : std::nullopt));
    }
    if (row % 997 == 0) {
      batch.ops.push_back(Op::set("txn", gid, "later", 1, stamp(1000 + row, 9, "aa")));
      batch.ops.back().schema = 2;
    }
    if (row % 1000 == 999)
      batch.ops.push_back(Op::delete_row("txn", gid, stamp(5000 + row, 0, "aa")));
  }
  batch.read = {{"bb", 4}};
  const std::string wire = seal::wire_text(batch);
  ASSERT_GT(wire.size(), std::size_t{6} << 20);
  const auto read = seal::parse_wire(wire);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, batch);
  // One op broken in the first, a middle and the last part; the rows left open or nested.
  const std::string rows_start = R"("rows":[)";
  const std::size_t from = wire.find(rows_start) + rows_start.size();
  const std::size_t to = wire.rfind("]]],\"read\"");
  for (const std::size_t at : {from + 100, (from + to) / 2, to - 200}) {
    std::string broken = wire;
    broken.erase(broken.find("[\"f", at) + 1, 1);  // a field name without its opening quote
    EXPECT_FALSE(seal::parse_wire(broken)) << at;
  }
  EXPECT_FALSE(seal::parse_wire(wire.substr(0, to + 2) + R"(,"read":{"bb":4}})"));
  EXPECT_FALSE(seal::parse_wire(wire.substr(0, from) + "[" + wire.substr(from)));
}

// The kernel's count of this process's resident KiB under `name` ("VmRSS", "VmHWM").
std::size_t resident_kib(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(name + ":")) return std::stoul(line.substr(name.size() + 1));
  return 0;
}

// A large text's rows set room aside for the operations they count before they are read: rows
// of brackets alone count far more than a text could hold, and must be refused without it.
TEST(BatchWire, RowsCountingMoreThanTheirTextHoldsAreRefusedWithoutRoomForThem) {
  std::string wire = R"({"schema":1,"household":"h","device":"aa","seq":1,"rows":[)";
  for (int row = 0; row < 1000; ++row) {
    wire += R"(["txn","g",[)";
    for (int op = 0; op < 3000; ++op) wire += "[],";  // three bytes, counted as an operation
    wire += "[]]],";
  }
  wire.back() = ']';
  wire += "}";
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const std::size_t before = resident_kib("VmRSS");
  EXPECT_FALSE(seal::parse_wire(wire));
  // Room for three million operations would be some 700 MB.
  EXPECT_LT(resident_kib("VmHWM"), before + 100 * 1024);
}

// A large text is read a piece at a time: pieces of whole rows that together hold every
// operation as reading it whole gives them, and a file with any piece that does not read is
// refused before a piece is taken.
TEST(BatchWire, ALargeTextOpensInPiecesOfWholeRows) {
  using fin_sync::op::Op;
  using fin_sync::testing::stamp;
  auto batch = Batch::make(std::string(HOUSEHOLD), "aa", 7, {});
  for (int row = 0; row < 40; ++row)
    for (int f = 0; f < 1 + row % 7; ++f)
      batch.ops.push_back(
          Op::set("txn", "g" + std::to_string(row), "f" + std::to_string(f), row,
                  stamp(100 + row, static_cast<std::uint32_t>(f), f == 2 ? "bb" : "aa")));
  batch.read = {{"bb", 3}};
  const auto open_pieces = [&](const std::string& file) {
    return seal::open_in_pieces(file, HOUSEHOLD, "aa", 7, household_key(), signer().verifying_key(),
                                10);
  };
  const std::string file = seal::seal(batch, household_key(), signer());
  auto opened = open_pieces(file);
  ASSERT_TRUE(opened);
  EXPECT_GT(opened->pieces, 10u);
  EXPECT_EQ(opened->ops, batch.ops.size());
  EXPECT_TRUE(opened->head.ops.empty());
  EXPECT_EQ(opened->head.read, batch.read);
  std::vector<Op> all;
  std::string last_gid;
  for (std::size_t k = 0; k < opened->pieces; ++k) {
    auto ops = seal::next_piece(*opened);
    ASSERT_TRUE(ops);
    ASSERT_FALSE(ops->empty());
    EXPECT_LE(ops->size(), 10u) << k;  // no row here holds more than seven
    EXPECT_NE(ops->front().gid, last_gid) << "a row cut between pieces";
    last_gid = ops->back().gid;
    all.insert(all.end(), ops->begin(), ops->end());
  }
  EXPECT_EQ(all, batch.ops);
  EXPECT_TRUE(seal::next_piece(*opened)->empty());
  const auto whole =
      seal::open(file, HOUSEHOLD, "aa", 7, household_key(), signer().verifying_key());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->ops, batch.ops);

  std::string wire = seal::wire_text(batch);
  const std::size_t late = wire.rfind("[\"f");
  wire.erase(late + 1, 1);  // a field name without its opening quote, in the last piece
  const auto broken = open_pieces(seal::seal_text(wire, HOUSEHOLD, household_key(), signer()));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), SealError::NotJson);
  auto other = batch;
  other.seq = 8;
  ASSERT_FALSE(open_pieces(seal::seal(other, household_key(), signer())));
}

// A batch's text written a run of operations at a time reads as the batch, wherever the runs
// are cut.
TEST(BatchWire, TextWrittenInRunsReadsAsTheBatch) {
  using fin_sync::op::Op;
  using fin_sync::testing::stamp;
  auto batch = Batch::make("h", "aa", 3, {});
  for (int row = 0; row < 6; ++row)
    for (int f = 0; f < 3; ++f)
      batch.ops.push_back(Op::set("txn", "g" + std::to_string(row), "f" + std::to_string(f), f,
                                  stamp(10 + row, 0, row == 2 ? "bb" : "aa")));
  batch.ops.push_back(Op::delete_row("txn", "g0", stamp(30, 0, "aa")));
  batch.read = {{"bb", 2}};
  for (const std::size_t cut : {0, 3, 7, 19}) {
    SCOPED_TRACE(cut);
    seal::WireWriter writer(batch);
    const std::span<const Op> ops(batch.ops);
    writer.add(ops.first(cut));
    writer.add(ops.subspan(cut));
    const std::string text = writer.finish();
    if (cut % 3 == 0) {
      EXPECT_EQ(text, seal::wire_text(batch));
    }
    const auto read = seal::parse_wire(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, batch);
  }
}

// A text past its field's bound is cut as it is read, to what the JSON reader makes of it cut at
// a character's first byte, member names too; the rest of it is still checked by the reader's
// rules. Small and large texts read whole, in parts and in pieces alike.
constexpr std::size_t kMost = 8;

TEST(BatchWire, TextsPastTheirBoundAreCutAsTheyAreRead) {
  using fin_sync::json::Json;
  seal::ReadBounds limits;
  limits.table_bytes = limits.id_bytes = limits.field_bytes = 64;
  limits.value = [](std::string_view, std::string_view field) {
    return seal::FieldBounds(field == "memo" ? fin_core::json::Bounds{kMost}
                                             : fin_core::json::Bounds{});
  };
  const seal::ReadBounds* bounds = &limits;
  // The reader's value with each of its texts cut so.
  const auto cut = [](Json value) {
    const auto short_of = [](std::string text) {
      std::size_t end = std::min(text.size(), kMost);
      while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
      text.resize(end);
      return text;
    };
    std::vector<Json*> todo{&value};
    while (!todo.empty()) {
      Json& v = *todo.back();
      todo.pop_back();
      if (v.is_string()) v = short_of(v.get<std::string>());
      if (v.is_object()) {
        Json members = Json::object();
        for (auto& item : v.items()) members[short_of(item.key())] = item.value();
        v = std::move(members);
      }
      if (v.is_object() || v.is_array())
        for (auto& child : v) todo.push_back(&child);
    }
    return value;
  };
  const auto text_of = [](const std::string& field, const std::string& v) {
    return R"({"schema":1,"household":"h","device":"aa","seq":3,"rows":[["txn","x:1",[[")" + field +
           "\"," + v + ",10,0]]]]}";
  };
  const std::string values[] = {
      R"("short")",
      R"("exactly8")",
      R"("abcdefghijklmnop")",
      R"("abcdefg\u00e9xyz")",  // é would end past the bound
      R"("\u0041\u0042\u0043\u0044\u0045\u0046\u0047\u0048\u0049")",
      R"("\ud83d\ude00\ud83d\ude00\ud83d\ude00")",  // four bytes each
      "\"Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9\"",
      R"("a\"b\\c\/d\be\ff\ng\rh\ti")",
      R"(["abcdefghijk",{"abcdefghijkl":"mnopqrstuvw","k":1},"ok",7])",
      R"({"b":[{"c":"0123456789"}],"a":"ab"})",
      "12345678901",
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v);
    const auto whole = fin_sync::json::parse(v);
    ASSERT_TRUE(whole) << whole.error();
    const auto read = seal::parse_wire(text_of("memo", v), bounds);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->ops.size(), 1u);
    EXPECT_TRUE(fin_sync::json::same(read->ops[0].value, cut(*whole))) << read->ops[0].value;
    const auto other = seal::parse_wire(text_of("note", v), bounds);
    ASSERT_TRUE(other);
    EXPECT_TRUE(fin_sync::json::same(other->ops[0].value, *whole));
  }
  // Past the bound, what the reader refuses is refused still.
  const std::string refused[] = {"\"abcdefghij\x01\"",         R"("abcdefghij\x")",
                                 R"("abcdefghij\u12")",        R"("abcdefghij\udc00")",
                                 R"("abcdefghij\ud800x")",     R"("abcdefghij\ud800\u0041")",
                                 "\"abcdefghij\xC3\"",         "\"abcdefghij\xC3\x28\"",
                                 "\"abcdefghij\xED\xA0\x80\"", "\"abcdefghij\xF5\x80\x80\x80\"",
                                 "\"abcdefghij\xC0\xAF\"",     "\"abcdefghij\xE0\x80\xAF\"",
                                 R"(["abcdefghij\q"])",        R"(["abcdefghij",])"};
  for (const auto& v : refused) {
    SCOPED_TRACE(v);
    EXPECT_FALSE(fin_sync::json::parse(v));
    EXPECT_FALSE(seal::parse_wire(text_of("memo", v), bounds));
  }

  // A first exchange's size, read in parts, and opened in pieces.
  using fin_sync::op::Op;
  auto batch = Batch::make(std::string(HOUSEHOLD), "aa", 7, {});
  for (int row = 0; row < 40'000; ++row) {
    const std::string gid = "g" + std::to_string(row);
    const auto at = fin_sync::testing::stamp(100 + row, 0, "aa");
    batch.ops.push_back(Op::set("txn", gid, "memo", std::string(100, 'm') + gid, at));
    batch.ops.push_back(Op::set("txn", gid, "note", std::string(100, 'n'), at));
  }
  const auto check = [&](const std::vector<Op>& ops) {
    ASSERT_EQ(ops.size(), batch.ops.size());
    for (std::size_t i = 0; i < ops.size(); i += 2) {
      ASSERT_EQ(ops[i].value, std::string(kMost, 'm')) << i;
      ASSERT_EQ(ops[i + 1].value, batch.ops[i + 1].value) << i;
    }
  };
  const std::string wire = seal::wire_text(batch);
  ASSERT_GT(wire.size(), std::size_t{6} << 20);
  const auto read = seal::parse_wire(wire, bounds);
  ASSERT_TRUE(read) << read.error();
  check(read->ops);
  auto opened = seal::open_in_pieces(seal::seal(batch, household_key(), signer()), HOUSEHOLD, "aa",
                                     7, household_key(), signer().verifying_key(), 5'000, bounds);
  ASSERT_TRUE(opened);
  ASSERT_GT(opened->pieces, 10u);
  std::vector<Op> all;
  for (std::size_t k = 0; k < opened->pieces; ++k) {
    auto ops = seal::next_piece(*opened);
    ASSERT_TRUE(ops);
    all.insert(all.end(), ops->begin(), ops->end());
  }
  check(all);
}

// Bounds as a partner's file is read with: short names, and every value within a few bytes.
seal::ReadBounds small_bounds() {
  seal::ReadBounds b;
  b.table_bytes = 8;
  b.id_bytes = 16;
  b.field_bytes = 16;
  b.value = [](std::string_view, std::string_view) {
    return seal::FieldBounds(fin_core::json::Bounds{8, 24});
  };
  b.widest = {64, 64};
  return b;
}

std::string opened_as(const std::string& file, const seal::ReadBounds& bounds,
                      std::size_t* shortened = nullptr, std::string* values = nullptr) {
  auto opened = seal::open_in_pieces(file, HOUSEHOLD, "aa", 7, household_key(),
                                     signer().verifying_key(), 150'000, &bounds);
  if (!opened) return std::string(seal::error_text(opened.error()));
  if (shortened != nullptr) *shortened = opened->shortened;
  if (values != nullptr)
    for (const auto& op : opened->head.ops) *values += fin_sync::json::write(op.value) + " ";
  return "opened";
}

// A table's name, a row's id, a field's name or a device's id longer than any the program
// writes refuses the file with a sentence saying so, in either form and wherever it stands; a
// value past its bounds is cut and shortened as it is read, and the file says how many were.
TEST(BatchWire, NamesPastTheirBoundsRefuseTheFileAndValuesAreKeptWithinTheirs) {
  const auto bounds = small_bounds();
  const std::string head = R"({"schema":1,"household":"0123456789abcdef","device":"aa","seq":7,)";
  const auto packed = [&](const std::string& rows, const std::string& more = "") {
    return seal::seal_text(head + R"("rows":[)" + rows + "]" + more + "}", HOUSEHOLD,
                           household_key(), signer());
  };
  const auto first = [&](const std::string& ops, const std::string& more = "") {
    return fin_sync::testing::seal_plaintext(head + R"("ops":[)" + ops + "]" + more + "}",
                                             HOUSEHOLD, "aa", 7, household_key(), signer());
  };
  const std::string op_object =
      R"({"schema":1,"table":"txn","gid":"x:1","kind":"set","field":"memo","value":"v",)"
      R"("at":{"ms":1,"n":0,"dev":"aa"}})";
  const auto in_object = [&](const std::string& from, const std::string& to) {
    std::string o = op_object;
    return o.replace(o.find(from), from.size(), to);
  };
  const std::string long_table = "documents";  // one byte past "document"
  const std::string long_id = "x:" + std::string(15, '1');
  const std::string long_field = std::string(17, 'f');
  const std::string long_device = std::string(33, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {packed(R"(["txn","x:1",[["memo","v",1,0]]])"), "opened"},
      {packed(R"([")" + long_table + R"(","x:1",[["memo","v",1,0]]])"),
       "it names a table longer than any Marlow writes"},
      {packed(R"(["txn",")" + long_id + R"(",[["memo","v",1,0]]])"),
       "it names a row by an id longer than any Marlow writes"},
      {packed(R"(["txn","x:1",[[")" + long_field + R"(","v",1,0]]])"),
       "it names a field longer than any Marlow writes"},
      {packed(R"(["txn","x:1",[["memo","v",1,0,")" + long_device + R"("]]])"),
       "it names a device by an id longer than any Marlow writes"},
      {packed(R"(["txn","x:1",[["memo","v",1,0,"aa",1,0,")" + long_device + R"("]]])"),
       "it names a device by an id longer than any Marlow writes"},
      {packed("", R"(,"read":{")" + long_device + R"(":1})"),
       "it names a device by an id longer than any Marlow writes"},
      {packed(R"(["txn","x:1",[)" +
              in_object("\"table\":\"txn\"", "\"table\":\"" + long_table + "\"") + "]]"),
       "it names a table longer than any Marlow writes"},
      {first(op_object), "opened"},
      {first(in_object("\"gid\":\"x:1\"", "\"gid\":\"" + long_id + "\"")),
       "it names a row by an id longer than any Marlow writes"},
      {first(in_object("\"field\":\"memo\"", "\"field\":\"" + long_field + "\"")),
       "it names a field longer than any Marlow writes"},
      {first(in_object("\"dev\":\"aa\"", "\"dev\":\"" + long_device + "\"")),
       "it names a device by an id longer than any Marlow writes"},
      // A head that cannot name this file, however long.
      {seal::seal_text(R"({"schema":1,"household":")" + std::string(100, '0') +
                           R"(","device":"aa","seq":7,"rows":[]})",
                       HOUSEHOLD, household_key(), signer()),
       "contents don't match the file's name"},
  };
  for (const auto& [file, want] : cases) EXPECT_EQ(opened_as(file, bounds), want);

  // Values: a text cut to 8 bytes, a list kept to 24 bytes of its text, in either form; and a
  // first-form value given before its table and field is read again within its field's bounds.
  const std::string list = R"(["a","b","c","d","e","f","g","h"])";
  for (const auto& file :
       {packed(R"(["txn","x:1",[["memo","0123456789",1,0],["tags",)" + list + ",1,1]]]"),
        first(in_object("\"value\":\"v\"", "\"value\":\"0123456789\"") + "," +
              in_object("\"value\":\"v\"", "\"value\":" + list)),
        first(R"({"value":"0123456789","schema":1,"table":"txn","gid":"x:1","kind":"set",)"
              R"("field":"memo","at":{"ms":1,"n":0,"dev":"aa"}},{"value":)" +
              list +
              R"(,"schema":1,"table":"txn","gid":"x:1","kind":"set","field":"tags",)"
              R"("at":{"ms":1,"n":1,"dev":"aa"}})")}) {
    std::size_t shortened = 0;
    std::string values;
    EXPECT_EQ(opened_as(file, bounds, &shortened, &values), "opened");
    EXPECT_EQ(values, R"("01234567" ["a","b","c","d","e"] )");
    EXPECT_EQ(shortened, 1u);
  }
}

// A value its bounds would shorten refuses the file when its field keeps it whole or not at all,
// and each operation is put to the reading's check as the file is first read, in either form: a
// file the check refuses is refused before any of it is handed out, what a check counts starts
// again with each reading, and the pieces read again as they are applied are not checked again.
std::size_t checks_made = 0;

TEST(BatchWire, WholeValuesAndTheReadingsCheckRefuseAFile) {
  auto bounds = small_bounds();
  bounds.value = [](std::string_view, std::string_view field) {
    seal::FieldBounds b(fin_core::json::Bounds{8, 24});
    if (field == "parts") b.past_bounds = SealError::LongSplit;
    return b;
  };
  // Refuses "cents" past 100, and the third "n" of a reading.
  struct Check final : seal::OpCheck {
    std::size_t ns = 0;
    std::optional<SealError> check(const fin_sync::op::Op& op) override {
      ++checks_made;
      if (op.field == "cents" && op.value.get<int>() > 100) return SealError::LargeAmount;
      if (op.field == "n" && ++ns == 3) return SealError::LongSetting;
      return std::nullopt;
    }
  };
  bounds.checks = [] { return std::unique_ptr<seal::OpCheck>(std::make_unique<Check>()); };
  const std::string head = R"({"schema":1,"household":"0123456789abcdef","device":"aa","seq":7,)";
  const auto packed = [&](const std::string& ops) {
    return seal::seal_text(head + R"("rows":[["txn","x:1",[)" + ops + "]]]}", HOUSEHOLD,
                           household_key(), signer());
  };
  const auto first = [&](const std::string& field, const std::string& value) {
    return fin_sync::testing::seal_plaintext(
        head + R"("ops":[{"schema":1,"table":"txn","gid":"x:1","kind":"set","field":")" + field +
            R"(","value":)" + value + R"(,"at":{"ms":1,"n":0,"dev":"aa"}}]})",
        HOUSEHOLD, "aa", 7, household_key(), signer());
  };
  const std::string long_list = R"(["a","b","c","d","e","f","g","h"])";
  const std::pair<std::string, std::string> cases[] = {
      {packed(R"(["parts",["a","b"],1,0])"), "opened"},
      {packed(R"(["parts",)" + long_list + ",1,0]"),
       "it splits a line into more parts than Marlow keeps"},
      {first("parts", long_list), "it splits a line into more parts than Marlow keeps"},
      {packed(R"(["tags",)" + long_list + ",1,0]"), "opened"},
      {packed(R"(["cents",100,1,0])"), "opened"},
      {packed(R"(["cents",101,1,0])"), "it holds an amount larger than any Marlow keeps"},
      {first("cents", "101"), "it holds an amount larger than any Marlow keeps"},
      {packed(R"(["n",1,1,0],["n",2,1,1])"), "opened"},
      {packed(R"(["n",1,1,0],["n",2,1,1],["n",3,1,2])"),
       "it makes a setting larger than any Marlow keeps"},
  };
  for (const auto& [file, want] : cases) EXPECT_EQ(opened_as(file, bounds), want);
  // Opened in pieces of two, its six operations are checked once.
  checks_made = 0;
  auto opened = seal::open_in_pieces(
      packed(R"(["a",1,1,0],["b",1,1,1],["c",1,1,2],["d",1,1,3],["e",1,1,4],["f",1,1,5])"),
      HOUSEHOLD, "aa", 7, household_key(), signer().verifying_key(), 2, &bounds);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->pieces, 3u);
  std::size_t read = 0;
  for (std::size_t k = 0; k < opened->pieces; ++k) read += seal::next_piece(*opened)->size();
  EXPECT_EQ(read, 6u);
  EXPECT_EQ(checks_made, 6u);
}

// The process's resident memory past what it held as this began, in MiB, at the peak.
class PeakSince {
 public:
  PeakSince() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = resident_kib("VmRSS");
  }
  // (The kernel's counts lag a little: the peak may read just under the start.)
  std::size_t mib() const {
    const std::size_t peak = resident_kib("VmHWM");
    return peak > start_ ? (peak - start_) / 1024 : 0;
  }

 private:
  std::size_t start_;
};

// However large the text a file unpacks to, a partner opening it holds the file's bytes once and
// no more than bounded values of what it unpacks: not its text, nor any value of it whole.
TEST(BatchWire, AFileIsOpenedWhereItLiesAndItsTextReadAsItIsUnpacked) {
  const auto bounds = small_bounds();
  const std::string head = R"({"schema":1,"household":"0123456789abcdef","device":"aa","seq":7,)";
  std::string ones;  // a list of one-letter texts: as JSON values, twenty times its text
  ones.reserve(std::size_t{64} << 20);
  ones += '[';
  std::string run;
  for (int i = 0; i < 1 << 16; ++i) run += R"("a",)";
  while (ones.size() < (std::size_t{64} << 20)) ones += run;
  ones.back() = ']';
  const std::string files[] = {
      seal::seal_text(head + R"("rows":[["txn","x:1",[["tags",)" + ones + R"(,1,0]]]]})", HOUSEHOLD,
                      household_key(), signer()),
      seal::seal_text(head + R"("junk":)" + ones + R"(,"rows":[]})", HOUSEHOLD, household_key(),
                      signer()),
      fin_sync::testing::seal_plaintext(
          head + R"("ops":[{"schema":1,"table":"txn","gid":"x:1","kind":"set","field":"tags",)" +
              R"("value":)" + ones + R"(,"at":{"ms":1,"n":0,"dev":"aa"}}]})",
          HOUSEHOLD, "aa", 7, household_key(), signer()),
  };
  ones = {};
  // A memo that does not pack: the file is nearly its text, and is not copied.
  std::string memo;
  memo.reserve(std::size_t{32} << 20);
  for (std::uint64_t x = 88172645463325252ull; memo.size() < (std::size_t{32} << 20);) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    memo += static_cast<char>('a' + x % 26);
  }
  const std::string random =
      seal::seal_text(head + R"("rows":[["txn","x:1",[["memo",")" + memo + R"(",1,0]]]]})",
                      HOUSEHOLD, household_key(), signer());
  memo = {};
  for (const auto* file : {&files[0], &files[1], &files[2], &random}) {
    std::string bytes = *file;
    const std::size_t file_mib = bytes.size() >> 20;
    const PeakSince peak;
    auto opened = seal::open_in_pieces(std::move(bytes), HOUSEHOLD, "aa", 7, household_key(),
                                       signer().verifying_key(), 150'000, &bounds);
    ASSERT_TRUE(opened);
    EXPECT_LT(peak.mib(), 16u) << "a file of " << file_mib << " MiB";
  }
}

TEST(BatchJson, AllSixKeysInOrderAndStrictReading) {
  auto batch = Batch::make("h", "aa", 12, {});
  EXPECT_EQ(seal::batch_text(batch),
            R"({"schema":1,"household":"h","device":"aa","seq":12,"ops":[],"read":{}})");
  batch.read = {{"cc", 1}, {"b", 18446744073709551615u}};
  EXPECT_EQ(
      seal::batch_text(batch),
      R"({"schema":1,"household":"h","device":"aa","seq":12,"ops":[],"read":{"b":18446744073709551615,"cc":1}})");
  const std::pair<const char*, const char*> refused[] = {
      {R"({"schema":1,"household":"h","device":"aa","seq":1})", "missing field `ops`"},
      {R"({"schema":1,"household":"h","device":"aa","seq":1,"ops":[],"seq":2})",
       "duplicate field `seq`"},
      {R"({"schema":1,"household":"h","device":"aa","seq":1,"ops":[],"read":{"b":-1}})",
       "invalid type for field `read`: expected an unsigned integer"},
      {R"({"schema":1,"household":"h","device":"aa","seq":1,"ops":[],"read":[]})",
       "invalid type for field `read`: expected an object"},
  };
  for (const auto& [text, error] : refused) {
    SCOPED_TRACE(text);
    const auto got = seal::parse_batch(text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), error);
  }
}

TEST(Seal, ChangeFilesKeepOnlyTheirWritersStamps) {
  auto batch = sample_batch();
  batch.ops.push_back(
      fin_sync::op::Op::set("txn", "x:2", "cents", 5, fin_sync::testing::stamp(1, 0, "bb")));
  batch.ops.push_back(
      fin_sync::op::Op::set("txn", "x:3", "cents", 5, fin_sync::testing::stamp(1, 0, "aab")));
  EXPECT_EQ(seal::drop_foreign_stamps(batch), 2u);
  EXPECT_EQ(batch.ops, sample_batch().ops);
}

}  // namespace
