// fin_plan/rng.hpp: the simulations' random numbers. A ChaCha stream cipher run with 8 rounds as
// a generator of 32-bit words, seeded from a 64-bit seed through eight steps of PCG32; standard
// normal values by the 256-layer Ziggurat method; uniform indexes by the widening multiply. The
// same seed gives the same words, normals and indexes on every machine and build: the floating
// point is plain IEEE double arithmetic (the library is built without fused multiply-adds).
#pragma once
#include <array>
#include <cstdint>

namespace fin_plan::rng {

// The 16 words of one ChaCha block: 4 constant words, 8 key words, the block counter and the
// stream (nonce) words.
using Block = std::array<std::uint32_t, 16>;

// The ChaCha block function: `rounds` rounds (an even number: column and diagonal rounds in
// turn) over `input`, with `input` added back word by word.
Block chacha_block(const Block& input, int rounds);

// The 32-byte key made from a 64-bit seed: eight PCG32 outputs (the state advanced before each)
// written as little-endian words.
std::array<std::uint32_t, 8> seed_key(std::uint64_t seed);

// ChaCha8 as a generator: the key from the seed, stream 0, the 64-bit block counter from 0; the
// output is the key stream's words in order. Not safe to share between threads: each simulation
// owns one.
class ChaCha8 {
 public:
  explicit ChaCha8(std::uint64_t seed);

  std::uint32_t next_u32();
  // The next two words, the first as the low half.
  std::uint64_t next_u64();

 private:
  void refill();

  Block input_{};
  Block words_{};
  unsigned next_ = 16;  // position in `words_`; 16 when spent
};

// One standard normal value (mean 0, deviation 1), Ziggurat with 256 layers: each try takes a
// 64-bit value whose low 8 bits pick the layer and whose top 52 bits give a uniform in [-1, 1).
double standard_normal(ChaCha8& g);

// A whole number uniformly from 0 to n - 1: the high half of the 128-bit product of the next
// 64-bit value and n, redrawn while the low half is above (n shifted left by its leading zero
// bits) - 1. REQUIRES: n >= 1.
std::uint64_t uniform_index(ChaCha8& g, std::uint64_t n);

// The Ziggurat tables of the standard normal density f(x) = exp(-x²/2): x[0] = V / f(R),
// x[1] = R, x[i + 1] = f⁻¹(V / x[i] + f(x[i])), x[256] = 0 and f[i] = f(x[i]), for the tail
// start R and the layer area V below.
namespace ziggurat {
inline constexpr double kR = 3.654152885361008796;
inline constexpr double kV = 0.00492867323399;
extern const std::array<double, 257> kX;
extern const std::array<double, 257> kF;
}  // namespace ziggurat

}  // namespace fin_plan::rng
