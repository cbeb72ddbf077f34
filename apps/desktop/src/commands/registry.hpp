// commands/registry.hpp: a command as one row of its feature's table: its name, the keys of its
// JSON parameters, the thread it runs on, and the operation it calls, bound directly.
//
// An operation is one of
//   - a member of the books (`&fin_app::App::accounts`), or a feature's free function over them
//     (`&fin_app::budget::budget_status`, taking `App&` or `const App&` first), run under the
//     writer's lock;
//   - a function over the books (`Reply<T> f(Books&, ...)`), which takes the writer's lock or
//     reads itself (the blocking imports read their files before taking the lock);
//   - a function over the application handle (`Reply<T> f(shell::Shell&, ...)`);
//   - a function of its parameters alone (the calculators).
// A `quick_read` row binds an operation over const books that the store alone answers (no state
// of the running program beside it: the AI chain, the text-recognition engine, the activity log,
// the library folders in use): it runs on a reader of the books' last commit, beside the writer
// and other reads, and never waits for the writer's lock (books.hpp). An operation over const
// books bound by `quick` or `blocking` reads the writer's own books, under the lock, for the
// state only they hold.
// It answers a `fin_app::Result<T>`, a `Reply<T>`, an expected with a text error, or, when it
// cannot fail, its value. Its parameters are read from the request by
// their types: a `std::string_view` as a text, a `std::span<const T>` as a list of T, a record by
// its `ArgReader`. Where the page's keys or shapes differ from the operation's, the feature's
// table file holds a small function of the wire shape and binds that instead.
//
// A feature's table is a function in namespace `commands` answering its rows; commands/list.cpp
// names every table. The page's commands alone: the assistant server's tools are listed apart, in
// fin_app/assistants/mcp_tools.hpp.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "dispatch.hpp"
#include "give_back.hpp"

namespace marlow_desktop_lib::commands {

// Where a command runs: on the thread that delivered the request (a change holds the writer's
// lock for its one operation, a read a reader of the books), or on the worker pool, so that slow
// work never holds up other requests.
enum class Thread { Quick, Blocking };

inline constexpr std::size_t kMaxKeys = 8;

struct Command;
using Arm = void (*)(Call&, const Command&);

struct Command {
  std::string_view name;
  Thread thread = Thread::Quick;
  std::array<std::string_view, kMaxKeys> key_list{};
  std::size_t key_count = 0;
  Arm arm = nullptr;
  // Its operation only reads the books: a const member, or a function over const books, however
  // the row binds it.
  bool reads = false;

  // The camelCase keys of the JSON parameters, in the operation's order.
  std::span<const std::string_view> keys() const { return {key_list.data(), key_count}; }
};

// One feature's rows.
using Table = std::span<const Command>;

// Every row of every table, in the list's order.
const std::vector<const Command*>& served();
// The row of that name; nullptr for a name no table serves.
const Command* find(std::string_view name);

namespace detail {

// The type a parameter is read as from the request.
template <class P>
struct Wire {
  using type = P;
};
template <>
struct Wire<std::string_view> {
  using type = std::string;
};
template <>
struct Wire<std::optional<std::string_view>> {
  using type = std::optional<std::string>;
};
template <class T>
struct Wire<std::span<const T>> {
  using type = std::vector<T>;
};
template <class P>
using WireOf = typename Wire<std::remove_cvref_t<P>>::type;

// An operation's answer as a command's.
template <class T>
Reply<T> as_reply(tl::expected<T, fin_app::AppError>&& result) {
  return reply(fin_app::Result<T>(std::move(result)));
}
template <class T>
Reply<T> as_reply(tl::expected<T, std::string>&& result) {
  return std::move(result).map_error(
      [](std::string&& text) { return shell::Refusal(std::move(text)); });
}
template <class T>
Reply<T> as_reply(Reply<T>&& result) {
  return std::move(result);
}
// An operation that cannot fail answers its value.
template <class T, class E>
std::true_type expected_base(const tl::expected<T, E>*);
std::false_type expected_base(...);
template <class T>
requires(!decltype(expected_base(std::declval<std::remove_cvref_t<T>*>()))::value)
    Reply<std::remove_cvref_t<T>> as_reply(T&& value) {
  return std::forward<T>(value);
}

enum class Holds { Books, Shell, Nothing };

template <class Op>
struct OpTraits;
template <class R, class... P>
struct OpTraits<R (fin_app::App::*)(P...)> {
  static constexpr Holds holds = Holds::Books;
  static constexpr bool member = true;
  static constexpr bool over_app = false;
  static constexpr bool reads = false;
  using Answer = R;
  using Params = std::tuple<P...>;
};
template <class R, class... P>
struct OpTraits<R (fin_app::App::*)(P...) const> : OpTraits<R (fin_app::App::*)(P...)> {
  static constexpr bool reads = true;
};
template <class R, class... P>
struct OpTraits<R (*)(P...)> {
  static constexpr Holds holds = Holds::Nothing;
  static constexpr bool member = false;
  static constexpr bool over_app = false;
  static constexpr bool reads = false;
  using Answer = R;
  using Params = std::tuple<P...>;
};
template <class R, class... P>
struct OpTraits<R (*)(Books&, P...)> : OpTraits<R (*)(P...)> {
  static constexpr Holds holds = Holds::Books;
};
// A feature's free function over the books, run under their lock.
template <class R, class... P>
struct OpTraits<R (*)(fin_app::App&, P...)> : OpTraits<R (*)(P...)> {
  static constexpr Holds holds = Holds::Books;
  static constexpr bool over_app = true;
};
template <class R, class... P>
struct OpTraits<R (*)(const fin_app::App&, P...)> : OpTraits<R (*)(fin_app::App&, P...)> {
  static constexpr bool reads = true;
};
template <class R, class... P>
struct OpTraits<R (*)(shell::Shell&, P...)> : OpTraits<R (*)(P...)> {
  static constexpr Holds holds = Holds::Shell;
};

template <auto Op>
using Traits = OpTraits<decltype(Op)>;
template <auto Op>
using ValueOf =
    typename decltype(as_reply(std::declval<typename Traits<Op>::Answer>()))::value_type;

// Calls the operation with the values read, each converted to its parameter type.
template <auto Op, class... W>
auto call_books(Books& books, W&&... values) {
  if constexpr (Traits<Op>::member) {
    auto guard = books.lock();
    return as_reply(((*guard).*Op)(std::move(values)...));
  } else if constexpr (Traits<Op>::over_app) {
    auto guard = books.lock();
    return as_reply(Op(*guard, std::move(values)...));
  } else {
    return as_reply(Op(books, std::move(values)...));
  }
}

template <auto Op, class... P>
void answer_quick(Call& call, const Command& row, std::tuple<P...>*) {
  using R = ValueOf<Op>;
  constexpr Holds holds = Traits<Op>::holds;
  if constexpr (holds == Holds::Books) {
    const auto books = books_of(call.app);
    if (!books) return call.responder.reject(state_not_managed("app", call.command));
    call.responder.answer(marlow_desktop_lib::detail::run_quick<R, WireOf<P>...>(
        call, [&](auto&&... value) { return call_books<Op>(*books, std::move(value)...); },
        row.keys()));
  } else if constexpr (holds == Holds::Shell) {
    call.responder.answer(marlow_desktop_lib::detail::run_quick<R, WireOf<P>...>(
        call, [&](auto&&... value) { return as_reply(Op(call.app, std::move(value)...)); },
        row.keys()));
  } else {
    call.responder.answer(marlow_desktop_lib::detail::run_quick<R, WireOf<P>...>(
        call, [&](auto&&... value) { return as_reply(Op(std::move(value)...)); }, row.keys()));
  }
}

template <auto Op>
void quick_arm(Call& call, const Command& row) {
  answer_quick<Op>(call, row, static_cast<typename Traits<Op>::Params*>(nullptr));
}

// A const member of the books, or a feature function over const books, through `Books::read`: on
// a reader of the last commit. The operation runs once.
// With `kept`, the reader keeps the answer for the same arguments until another commit
// (Books::read_kept).
template <auto Op, bool Kept, class... P>
void answer_read(Call& call, const Command& row, std::tuple<P...>*) {
  using R = ValueOf<Op>;
  const auto books = books_of(call.app);
  if (!books) return call.responder.reject(state_not_managed("app", call.command));
  call.responder.answer(marlow_desktop_lib::detail::run_quick<R, WireOf<P>...>(
      call,
      [&](auto&&... value) {
        const auto run = [&](const fin_app::App& app) {
          if constexpr (Traits<Op>::member)
            return (app.*Op)(std::move(value)...);
          else
            return Op(app, std::move(value)...);
        };
        if constexpr (Kept)
          return as_reply(
              books->read_kept(row.name, std::string(call.command) + '\n' + call.args.json, run));
        else
          return as_reply(books->read(row.name, run));
      },
      row.keys()));
}

template <auto Op, bool Kept>
void read_arm(Call& call, const Command& row) {
  answer_read<Op, Kept>(call, row, static_cast<typename Traits<Op>::Params*>(nullptr));
}

// Ends a large command's work: its request goes, then what it freed goes back to the system.
inline void let_go(shell::IpcArgs& sent) {
  sent = shell::IpcArgs(std::string());
  give_back_memory();
}

template <auto Op, bool Large, class... P>
void blocking_on_books(Call& call, const Command& row) {
  using R = ValueOf<Op>;
  auto books = books_of(call.app);
  if (!books) return call.responder.reject(state_not_managed("app", call.command));
  shell::spawn_blocking(
      call.app.workers(), call.responder,
      [books = std::move(books), name = std::string(call.command), sent = std::move(call.args),
       keys = row.keys()]() mutable {
        auto reply = marlow_desktop_lib::detail::run_command<R, WireOf<P>...>(
            name, sent,
            [&](auto&&... value) { return call_books<Op>(*books, std::move(value)...); }, keys);
        if constexpr (Large) let_go(sent);
        return reply;
      });
}

// The handler returns at once; the parameters are read and the operation runs on the worker
// pool. A worker that fails without an answer rejects the call with the pool's description, and
// the books' lock is free again.
template <auto Op, bool Large, class... P>
void answer_blocking(Call& call, const Command& row, std::tuple<P...>*) {
  if constexpr (Traits<Op>::holds == Holds::Shell) {
    // The application handle outlives every job.
    using R = ValueOf<Op>;
    shell::spawn_blocking(
        call.app.workers(), call.responder,
        [&app = call.app, name = std::string(call.command), sent = std::move(call.args),
         keys = row.keys()]() mutable {
          auto reply = marlow_desktop_lib::detail::run_command<R, WireOf<P>...>(
              name, sent, [&](auto&&... value) { return as_reply(Op(app, std::move(value)...)); },
              keys);
          if constexpr (Large) let_go(sent);
          return reply;
        });
  } else if constexpr (Traits<Op>::holds == Holds::Nothing) {
    static_assert(!Large, "large work reaches the books or the application");
    // Needs no state at all: read and run on the pool, taking no lock.
    using R = ValueOf<Op>;
    shell::spawn_blocking(
        call.app.workers(), call.responder,
        [name = std::string(call.command), sent = std::move(call.args),
         keys = row.keys()]() mutable {
          return marlow_desktop_lib::detail::run_command<R, WireOf<P>...>(
              name, sent, [&](auto&&... value) { return as_reply(Op(std::move(value)...)); }, keys);
        });
  } else {
    blocking_on_books<Op, Large, P...>(call, row);
  }
}

template <auto Op, bool Large>
void blocking_arm(Call& call, const Command& row) {
  answer_blocking<Op, Large>(call, row, static_cast<typename Traits<Op>::Params*>(nullptr));
}

template <auto Op, class... K>
constexpr Command make(std::string_view name, Thread thread, Arm arm, K... keys) {
  static_assert(sizeof...(K) == std::tuple_size_v<typename Traits<Op>::Params>,
                "one key per JSON parameter");
  static_assert(sizeof...(K) <= kMaxKeys, "more keys than a row holds");
  return Command{name, thread, {std::string_view(keys)...}, sizeof...(K), arm, Traits<Op>::reads};
}

}  // namespace detail

// A row whose operation runs on the delivering thread.
template <auto Op, class... K>
constexpr Command quick(std::string_view name, K... keys) {
  return detail::make<Op>(name, Thread::Quick, &detail::quick_arm<Op>, keys...);
}

// A row whose operation, a const member of the books (or a function over const books) that the
// store alone answers (no state of the running program beside it), runs on the delivering thread
// on a reader of the books' last commit, never waiting for the writer's lock.
template <auto Op, class... K>
constexpr Command quick_read(std::string_view name, K... keys) {
  static_assert(detail::Traits<Op>::reads,
                "a const member of the books or a reader of const books");
  return detail::make<Op>(name, Thread::Quick, &detail::read_arm<Op, false>, keys...);
}

// A quick read whose answer the store and the day alone decide, costly to make and small to keep
// (a summary, not a list of lines): each reader keeps it for the same arguments until another
// commit comes, and readers of the same commit read it once between them.
template <auto Op, class... K>
constexpr Command kept_read(std::string_view name, K... keys) {
  static_assert(detail::Traits<Op>::reads,
                "a const member of the books or a reader of const books");
  return detail::make<Op>(name, Thread::Quick, &detail::read_arm<Op, true>, keys...);
}

// A row whose operation runs on the worker pool.
template <auto Op, class... K>
constexpr Command blocking(std::string_view name, K... keys) {
  return detail::make<Op>(name, Thread::Blocking, &detail::blocking_arm<Op, false>, keys...);
}

// A blocking row whose work may hold far more memory than usual for a while (a statement, a
// restore, a household exchange): once it is done and its request has gone, the memory it freed
// is given back to the system (give_back.hpp) before it answers.
template <auto Op, class... K>
constexpr Command blocking_large(std::string_view name, K... keys) {
  return detail::make<Op>(name, Thread::Blocking, &detail::blocking_arm<Op, true>, keys...);
}

// A row whose arm is its own: for a command that checks its request before handing the slow
// part to the pool itself. The keys are those the arm reads.
template <void (*Own)(Call&)>
void own_arm(Call& call, const Command&) {
  Own(call);
}
template <void (*Own)(Call&), class... K>
constexpr Command own(std::string_view name, Thread thread, K... keys) {
  static_assert(sizeof...(K) <= kMaxKeys, "more keys than a row holds");
  return Command{name, thread, {std::string_view(keys)...}, sizeof...(K), &own_arm<Own>};
}

// Finds the command `call` names and runs its arm; false for a name no table serves, whose
// request is left unanswered.
bool dispatch(Call call);

}  // namespace marlow_desktop_lib::commands
