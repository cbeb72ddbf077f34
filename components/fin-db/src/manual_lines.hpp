// manual_lines.hpp: finding and taking over hand-entered lines, shared by the statement import
// and the bank feed.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_db/ledger.hpp"
#include "statement.hpp"

namespace fin_db::detail {

// `day` moved by `days`, kept within 0000-01-01 to 9999-12-31, the days a stored text can name.
ledger::Day shift_within_calendar(ledger::Day day, int days);

}  // namespace fin_db::detail

namespace fin_db::manual {

// Advanced once per key made, from any thread: two keys of the same nanosecond still differ.
extern std::atomic<std::uint64_t> key_sequence;

// "manual|" + nanoseconds since 1970 (0 before it) + "|" + the next sequence number.
std::string new_key(std::chrono::system_clock::time_point now);

// The manual line of that account with exactly those cents at most 5 days from `day`, nearest
// day first, lowest id among equals; none when there is none. Near the ends of the four-digit
// years the window is cut to the calendar, where no stored day lies beyond anyway.
[[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> find_manual(
    sqlite3* db, ledger::AccountId account, std::int64_t cents, ledger::Day day);

// Turns line `id` into the line that stands for the same payment: its day (with period keys),
// payee and key, and the memo only when its own is empty; everything else stays. A missing id
// changes nothing.
[[nodiscard]] tl::expected<void, DbError> take_over(sqlite3* db, std::int64_t id, ledger::Day day,
                                                    std::string_view payee, std::string_view memo,
                                                    std::string_view key);

}  // namespace fin_db::manual
