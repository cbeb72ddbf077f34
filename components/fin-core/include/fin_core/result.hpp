// fin_core/result.hpp: the one result type that cannot be dropped, and the two macros that pass
// a failure up.
//
// `Result<T, E>` is a `tl::expected<T, E>` marked [[nodiscard]] (tl::expected 1.0 is not, so a
// dropped error would compile silently). Components name their own alias over it
// (`fin_app::Result<T>`). Inside a function returning any result whose error is constructible from
// the failed one's:
//
//   MARLOW_TRY(db.set_setting(key, text));          // returns the failure, if any
//   MARLOW_ASSIGN_OR_RETURN(auto rows, read(db));    // `rows` is the value
#pragma once
#include <type_traits>
#include <utility>

#include <tl/expected.hpp>

namespace fin_core {

template <class T, class E>
class [[nodiscard]] Result : public tl::expected<T, E> {
 public:
  using Base = tl::expected<T, E>;
  using Base::Base;
  Result() = default;
  // What tl::expected's own operations (map, map_error, and_then) give back.
  Result(Base value) : Base(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  template <class U, class G>
  requires(!std::is_same_v<tl::expected<U, G>, Base> &&
           std::is_constructible_v<Base, tl::expected<U, G>>) Result(tl::expected<U, G> value)
      : Base(std::move(value)) {}  // NOLINT(google-explicit-constructor)
};

}  // namespace fin_core

#define MARLOW_CONCAT_INNER_(a, b) a##b
#define MARLOW_CONCAT_(a, b) MARLOW_CONCAT_INNER_(a, b)

// Returns the failure of `expr` from the enclosing function; goes on when it succeeded.
#define MARLOW_TRY(expr)                                                                     \
  do {                                                                                       \
    auto&& marlow_try_result_ = (expr);                                                      \
    if (!marlow_try_result_) return ::tl::unexpected(std::move(marlow_try_result_).error()); \
  } while (false)

#define MARLOW_ASSIGN_OR_RETURN_IMPL_(tmp, lhs, expr)        \
  auto&& tmp = (expr);                                       \
  if (!tmp) return ::tl::unexpected(std::move(tmp).error()); \
  lhs = std::move(*tmp)

// Declares or assigns `lhs` from the value of `expr`, or returns its failure.
#define MARLOW_ASSIGN_OR_RETURN(lhs, expr) \
  MARLOW_ASSIGN_OR_RETURN_IMPL_(MARLOW_CONCAT_(marlow_assign_result_, __LINE__), lhs, expr)
