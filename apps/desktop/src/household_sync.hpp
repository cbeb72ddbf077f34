// household_sync.hpp: the background thread that runs a household sync cycle every few minutes
// (the Household page's commands are in commands/sync/household_sync.cpp). Log target
// "marlow_desktop_lib::household_sync".
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "lib.hpp"

namespace marlow_desktop_lib::household_sync {

inline constexpr std::string_view kLogTarget = "marlow_desktop_lib::household_sync";

// Milliseconds since the Unix epoch; 0 when the clock reads earlier.
std::uint64_t now_ms();

// One pass of the thread: a cycle that holds the lock only to capture and to apply, its failure
// or unmerged files logged as warnings.
void pass(Books& books, std::uint64_t now);

// The thread's pauses; answering false ends the thread (tests), the program's never does.
using Wait = std::function<bool(std::chrono::seconds)>;

// Starts the sync thread: 60 s, then a cycle 180 s after the end of each one, for the life of
// the process.
void start(std::shared_ptr<Books> books, Wait wait);
void start(std::shared_ptr<Books> books);

}  // namespace marlow_desktop_lib::household_sync
