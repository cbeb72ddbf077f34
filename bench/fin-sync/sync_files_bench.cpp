// Sealing and opening one change file of about 50 MB: the first cycle after pairing sends a
// household's whole books in one batch.
#include <benchmark/benchmark.h>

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
