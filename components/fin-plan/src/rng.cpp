// rng.cpp: the ChaCha8 generator, its seeding, the Ziggurat normal sampler and uniform indexes.
#include "fin_plan/rng.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace fin_plan::rng {

namespace {

// Expands a 64-bit seed into a repeatable stream of random words and shapes that stream into
// normal draws and uniform indexes. seed_key fills the key words of input_, refill runs
// chacha_block over input_ for sixteen words at a time, and next_u32 and next_u64 hand them out in
// order. The samplers draw only through next_u64, and how many words they use varies, so a result
// depends on the earlier calls on the same generator.
constexpr std::uint32_t rotl(std::uint32_t v, int n) {
  return (v << n) | (v >> (32 - n));
}

void quarter_round(Block& s, int a, int b, int c, int d) {
  s[a] += s[b];
  s[d] = rotl(s[d] ^ s[a], 16);
  s[c] += s[d];
  s[b] = rotl(s[b] ^ s[c], 12);
  s[a] += s[b];
  s[d] = rotl(s[d] ^ s[a], 8);
  s[c] += s[d];
  s[b] = rotl(s[b] ^ s[c], 7);
}

// "expand 32-byte k"
constexpr std::array<std::uint32_t, 4> kSigma{0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};

// A double from 52 random bits with the given binary exponent: [2^e, 2^(e+1)).
double with_exponent(std::uint64_t fraction, int exponent) {
  // The fraction must fit in 52 bits or the OR would spill into the exponent; 1023 is the exponent
  // bias of a double.
  const std::uint64_t bits = fraction | (static_cast<std::uint64_t>(1023 + exponent) << 52);
  return std::bit_cast<double>(bits);
}

// Uniform in the open interval (0, 1), from the top 52 bits.
double open01(ChaCha8& g) {
  // A zero fraction gives 1 - (1 - 2^-53) = 2^-53, so the logarithms taken of this value stay
  // finite.
  return with_exponent(g.next_u64() >> 12, 0) - (1.0 - 0x1p-53);
}

// Uniform in [0, 1), from the top 53 bits.
double unit(ChaCha8& g) {
  return static_cast<double>(g.next_u64() >> 11) * 0x1p-53;
}

double density(double x) {
  return std::exp(-x * x / 2.0);
}

}  // namespace

Block chacha_block(const Block& input, int rounds) {
  Block s = input;
  // Each pass is two rounds, one over columns and one over diagonals, so 8 rounds take four
  // passes.
  for (int r = 0; r < rounds; r += 2) {
    quarter_round(s, 0, 4, 8, 12);
    quarter_round(s, 1, 5, 9, 13);
    quarter_round(s, 2, 6, 10, 14);
    quarter_round(s, 3, 7, 11, 15);
    quarter_round(s, 0, 5, 10, 15);
    quarter_round(s, 1, 6, 11, 12);
    quarter_round(s, 2, 7, 8, 13);
    quarter_round(s, 3, 4, 9, 14);
  }
  // Adding the input back keeps the rounds from simply being run in reverse.
  for (std::size_t i = 0; i < s.size(); ++i) s[i] += input[i];
  return s;
}

std::array<std::uint32_t, 8> seed_key(std::uint64_t seed) {
  constexpr std::uint64_t kMul = 6364136223846793005ULL;
  constexpr std::uint64_t kInc = 11634580027462260723ULL;
  std::array<std::uint32_t, 8> key{};
  std::uint64_t state = seed;
  for (auto& word : key) {
    // The state advances before each output, and its unsigned overflow is part of the step.
    state = state * kMul + kInc;
    const auto xorshifted = static_cast<std::uint32_t>(((state >> 18) ^ state) >> 27);
    const auto rot = static_cast<int>(state >> 59);
    word = std::rotr(xorshifted, rot);  // the output's little-endian bytes are the key's
  }
  return key;
}

ChaCha8::ChaCha8(std::uint64_t seed) {
  std::copy(kSigma.begin(), kSigma.end(), input_.begin());
  const auto key = seed_key(seed);
  std::copy(key.begin(), key.end(), input_.begin() + 4);
  // Words 12 and 13 are the block counter, 14 and 15 the stream: all 0.
}

void ChaCha8::refill() {
  words_ = chacha_block(input_, 8);
  // Words 12 and 13 form one 64-bit counter: when the low word wraps to 0, the high word takes the
  // carry.
  if (++input_[12] == 0) ++input_[13];
  next_ = 0;
}

std::uint32_t ChaCha8::next_u32() {
  if (next_ == 16) refill();
  return words_[next_++];
}

std::uint64_t ChaCha8::next_u64() {
  // Two statements fix the order, so the earlier word is always the low half, even when the pair
  // spans a refill.
  const std::uint64_t low = next_u32();
  const std::uint64_t high = next_u32();
  return (high << 32) | low;
}

double standard_normal(ChaCha8& g) {
  using ziggurat::kF;
  using ziggurat::kR;
  using ziggurat::kX;
  for (;;) {
    const std::uint64_t bits = g.next_u64();
    // One draw serves twice: the low 8 bits pick the layer and the top 52 the position in it.
    const std::size_t i = bits & 0xff;
    const double u = with_exponent(bits >> 12, 1) - 3.0;  // [-1, 1)
    const double x = u * kX[i];
    // Inside the next layer's width the point is under the curve, so no density is needed.
    if (std::fabs(x) < kX[i + 1]) return x;
    if (i == 0) {
      // The tail beyond R, by Marsaglia's method.
      double tx = 1.0;
      double ty = 0.0;
      // The starting values make the condition true, so at least one pair is drawn.
      while (-2.0 * ty < tx * tx) {
        const double a = open01(g);
        const double b = open01(g);
        tx = std::log(a) / kR;
        ty = std::log(b);
      }
      return u < 0.0 ? tx - kR : kR - tx;
    }
    // In the layer's edge, a random height between its two bounds is tested against the curve
    // itself.
    if (kF[i + 1] + (kF[i] - kF[i + 1]) * unit(g) < density(x)) return x;
  }
}

std::uint64_t uniform_index(ChaCha8& g, std::uint64_t n) {
  // Accepting only low halves up to zone gives each index the same number of draws. For n = 10
  // there are 60 leading zeros, so zone is 10 * 2^60 - 1 and each index keeps exactly 2^60 draws.
  // n must be at least 1.
  const std::uint64_t zone = (n << std::countl_zero(n)) - 1;
  for (;;) {
    const unsigned __int128 product = static_cast<unsigned __int128>(g.next_u64()) * n;
    if (static_cast<std::uint64_t>(product) <= zone) {
      return static_cast<std::uint64_t>(product >> 64);
    }
  }
}

}  // namespace fin_plan::rng
