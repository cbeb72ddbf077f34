// Sealing and opening one change file of about 50 MB, as a first exchange written as one batch
// was; and the most memory a partner takes to read a file of the smallest operations there can
// be, packed to a few megabytes, a piece at a time as it applies them.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "bench_memory.hpp"
#include "fin_sync/seal.hpp"

namespace {

using fin_sync::op::Op;
using fin_sync::seal::Batch;

constexpr std::size_t TARGET = 50u << 20;

// Lines of a statement, field by field, as the outgoing step builds them.
const Batch& big_batch() {
  static const Batch batch = [] {
    Batch b = Batch::make("0123456789abcdef", "aa", 1, {});
    std::size_t size = 0;
    for (std::uint64_t i = 0; size < TARGET; ++i) {
      const std::string gid =
          "x:" + std::to_string(1'000'000'000'000 + i) + "|ns|" + std::to_string(i);
      const fin_sync::clock::Hlc at{1'780'000'000'000 + i, static_cast<std::uint32_t>(i % 7), "aa"};
      const Op ops[] = {
          Op::set("txn", gid, "payee", "POS DEBIT CORNER GROCERY #" + std::to_string(i % 977), at),
          Op::set("txn", gid, "cents", -static_cast<std::int64_t>(i % 100'000), at),
          Op::set("txn", gid, "day", "2026-03-" + std::to_string(10 + i % 18), at),
          Op::set("txn", gid, "category", "Groceries", at).after(fin_sync::clock::Hlc{1, 0, "bb"}),
          Op::set("txn", gid, "splits", fin_sync::json::Json::array(), at),
      };
      for (const auto& op : ops) {
        std::string text;
        fin_sync::op::append_op(text, op);
        size += text.size() + 1;
        b.ops.push_back(op);
      }
    }
    return b;
  }();
  return batch;
}

const fin_sync::keys::HouseholdKey& key() {
  static const auto k = fin_sync::keys::HouseholdKey::random();
  return k;
}
const fin_sync::keys::SigningKey& signer() {
  static const auto s = fin_sync::keys::SigningKey::generate();
  return s;
}

void BM_Seal50MB(benchmark::State& state) {
  const Batch& batch = big_batch();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = fin_sync::seal::seal(batch, key(), signer());
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
  state.counters["ops"] = static_cast<double>(batch.ops.size());
  state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_Seal50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Open50MB(benchmark::State& state) {
  const Batch& batch = big_batch();
  const std::string file = fin_sync::seal::seal(batch, key(), signer());
  for (auto _ : state) {
    auto opened = fin_sync::seal::open(file, batch.household, batch.device, batch.seq, key(),
                                       signer().verifying_key());
    if (!opened || opened->ops.size() != batch.ops.size()) state.SkipWithError("did not open");
    benchmark::DoNotOptimize(opened);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(file.size() * state.iterations()));
  state.counters["ops"] = static_cast<double>(batch.ops.size());
}
BENCHMARK(BM_Open50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// A member-signed file whose text is state.range(0) MiB of [null,0,0,0], rows of a thousand: its
// peak above what the process held before, while it is opened and each piece read in turn.
void BM_OpenLeastOperations(benchmark::State& state) {
  const std::size_t text_bytes = static_cast<std::size_t>(state.range(0)) << 20;
  std::string file;
  {
    std::string text =
        R"({"schema":1,"household":"0123456789abcdef","device":"aa","seq":1,"rows":[)";
    std::string row = R"(["txn","g",[)";
    for (int i = 0; i < 1000; ++i) row += i == 0 ? "[null,0,0,0]" : ",[null,0,0,0]";
    row += "]]";
    text.reserve(text_bytes + row.size() + 64);
    for (bool first = true; text.size() < text_bytes; first = false) {
      if (!first) text += ',';
      text += row;
    }
    text += R"(],"read":{}})";
    file = fin_sync::seal::seal_text(text, "0123456789abcdef", key(), signer());
  }
  malloc_trim(0);
  for (auto _ : state) {
    bench_memory::reset_peak();
    const double start = bench_memory::status_bytes("VmRSS:");
    auto opened = fin_sync::seal::open_in_pieces(file, "0123456789abcdef", "aa", 1, key(),
                                                 signer().verifying_key(), 500'000);
    if (!opened) return state.SkipWithError("did not open");
    std::size_t ops = opened->head.ops.size();
    for (std::size_t k = 0; k < opened->pieces; ++k)
      ops += fin_sync::seal::next_piece(*opened)->size();
    state.counters["peak_mb"] = (bench_memory::status_bytes("VmHWM:") - start) / (1 << 20);
    state.counters["ops"] = static_cast<double>(ops);
  }
  state.counters["file_mb"] = static_cast<double>(file.size()) / (1 << 20);
  state.counters["text_mb"] = static_cast<double>(text_bytes) / (1 << 20);
}
BENCHMARK(BM_OpenLeastOperations)
    ->Arg(256)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The parts: the batch's JSON both ways, without the cipher and the signature.
void BM_BatchJson50MB(benchmark::State& state) {
  const Batch& batch = big_batch();
  for (auto _ : state) {
    const std::string text = fin_sync::seal::batch_text(batch);
    auto back = fin_sync::seal::parse_batch(text);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_BatchJson50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
