// The simulations' generator pinned: the ChaCha block function against RFC 8439's test vector,
// the seeded word stream, normals and indexes of the plans' seed, and the Ziggurat tables
// against the relations that define them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fin_plan/rng.hpp"

namespace fin_plan::rng {
namespace {

TEST(ChaCha, BlockFunctionGivesTheRfcVectorAtTwentyRounds) {
  // RFC 8439, 2.3.2: key 00..1f, block count 1, nonce 00:00:00:09:00:00:00:4a:00:00:00:00.
  Block input{0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (std::uint32_t i = 0; i < 8; ++i) {
    const std::uint32_t b = 4 * i;
    input[4 + i] = b | (b + 1) << 8 | (b + 2) << 16 | (b + 3) << 24;
  }
  input[12] = 1;
  input[13] = 0x09000000;
  input[14] = 0x4a000000;
  const Block want{0xe4e7f110, 0x15593bd1, 0x1fdd0f50, 0xc47120a3, 0xc7f4d1c7, 0x0368c033,
                   0x9aaa2204, 0x4e6cd4c3, 0x466482d2, 0x09aa9f07, 0x05d7c214, 0xa2028bd9,
                   0xd19c12b5, 0xb94e16de, 0xe883d0cb, 0x4e3c50a2};
  EXPECT_EQ(chacha_block(input, 20), want);
}

TEST(ChaCha, SeedOfThePlansGivesItsGoldenStream) {
  const std::array<std::uint32_t, 8> key{0x082dc90e, 0x8e0d8213, 0x2609aadf, 0xc52aaf1f,
                                         0xd5b8f2c3, 0xaeb24fe6, 0x2d7cc715, 0x9634922c};
  EXPECT_EQ(seed_key(20260101), key);

  ChaCha8 words(20260101);
  const std::vector<std::uint32_t> first{0x9d64d1f2, 0xded9d71f, 0x47fd7108, 0x4bc91bf3,
                                         0x324c8935, 0xd265e60a, 0x51f7eb15, 0x26b2cd0d};
  for (const std::uint32_t w : first) EXPECT_EQ(words.next_u32(), w);

  ChaCha8 pairs(20260101);
  EXPECT_EQ(pairs.next_u64(), 0xded9d71f9d64d1f2ULL);  // the first word is the low half
  // Past the 16 words of a block the counter moves on: a fresh generator's 17th word.
  ChaCha8 a(20260101);
  ChaCha8 b(20260101);
  for (int i = 0; i < 16; ++i) a.next_u32();
  for (int i = 0; i < 8; ++i) b.next_u64();
  EXPECT_EQ(a.next_u32(), b.next_u32());

  ChaCha8 normals(20260101);
  const double golden[] = {0.4454323226126744,  -1.2150471446380904,  1.3740434626208424,
                           -1.8066654052083904, -0.28859147829341936, 1.7939143988411099,
                           -1.1169367900626224, 0.69976108708505724};
  for (const double z : golden) EXPECT_EQ(standard_normal(normals), z);

  ChaCha8 indexes(20260101);
  for (const std::uint64_t i : {85, 29, 80, 93, 5, 70, 84, 27}) {
    EXPECT_EQ(uniform_index(indexes, 98), i);
  }
}

TEST(ChaCha, NormalsThroughTheTailAndTheWedges) {
  // 20,000 draws reach beyond R (the tail) and take the wedge test; every path is pinned.
  ChaCha8 g(5);
  double sum = 0;
  double high = -10;
  double low = 10;
  for (int i = 0; i < 20000; ++i) {
    const double z = standard_normal(g);
    sum += z;
    high = std::max(high, z);
    low = std::min(low, z);
  }
  EXPECT_EQ(sum, 25.530547409428305);
  EXPECT_EQ(high, 3.851438371610806);
  EXPECT_GT(high, ziggurat::kR);
  EXPECT_EQ(low, -3.828327260909641);
}

TEST(ChaCha, UniformIndexStaysBelowItsBound) {
  ChaCha8 g(1);
  for (const std::uint64_t n : {1ULL, 2ULL, 3ULL, 98ULL, (1ULL << 63) + 1, ~0ULL}) {
    for (int i = 0; i < 200; ++i) EXPECT_LT(uniform_index(g, n), n) << n;
  }
}

TEST(Ziggurat, TablesHoldTheirDefiningRelations) {
  using ziggurat::kF;
  using ziggurat::kR;
  using ziggurat::kV;
  using ziggurat::kX;
  const auto f = [](double x) { return std::exp(-x * x / 2); };
  EXPECT_NEAR(kX[0], kV / f(kR), 1e-15);
  EXPECT_EQ(kX[1], kR);
  EXPECT_EQ(kX[256], 0.0);
  // Every layer has the same area: x[i] (f(x[i+1]) − f(x[i])) = V.
  for (std::size_t i = 1; i < 255; ++i) {
    EXPECT_NEAR(kX[i] * (f(kX[i + 1]) - f(kX[i])), kV, 1e-14) << i;
    EXPECT_LT(kX[i + 1], kX[i]) << i;
  }
  // The base layer is the rectangle under f(R) and the tail beyond R.
  EXPECT_NEAR(kR * f(kR) + std::sqrt(M_PI / 2) * std::erfc(kR / std::sqrt(2.0)), kV, 1e-11);
  // The top layer nearly closes at 0, which the recurrence caps.
  EXPECT_NEAR(kX[255] * (1 - f(kX[255])), kV, 1e-9);
  for (std::size_t i = 0; i < kF.size(); ++i) EXPECT_NEAR(kF[i], f(kX[i]), 1e-17) << i;
}

}  // namespace
}  // namespace fin_plan::rng
