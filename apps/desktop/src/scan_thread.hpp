// scan_thread.hpp: the background thread that brings things in without being asked: a pass every
// 30 seconds under one hold of the books' lock files the Inbox, every second pass the watched
// folders, every tenth the receipts folder, and a tenth pass once a day syncs the linked banks
// quietly, after the pass has let the books go (the sync holds them only to apply what the bank
// sent). Each step runs in its own guard: what fails or throws is logged (target
// "marlow_desktop_lib::scan_thread", the bank sync "marlow_desktop_lib::bank") and the next step
// and the next pass go on. The lock is let go between passes.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "dispatch.hpp"
#include "fin_app/banks/bank.hpp"

namespace marlow_desktop_lib::bank {

inline constexpr std::string_view kLogTarget = "marlow_desktop_lib::bank";

// The daily sync of every active linked bank; never fails, its failures go to the log.
void sync_quietly(const fin_app::bank::WithBooks& books, fin_app::bank::BankTransport& transport,
                  fin_app::bank::NamedSecrets& secrets);

}  // namespace marlow_desktop_lib::bank

namespace marlow_desktop_lib::scan_thread {

inline constexpr std::string_view kLogTarget = "marlow_desktop_lib::scan_thread";

// One step of a pass over the books; it logs its own failures.
using Step = std::function<void(fin_app::App&)>;
// A step that takes the books itself, for the time it needs them.
using BooksStep = std::function<void(Books&)>;
struct Steps {
  Step inbox;
  Step watched_folders;
  Step receipts;
  BooksStep bank_sync;
};
// The program's steps; the bank sync reaches the links placed in `app`.
Steps program_steps(shell::Shell& app);

// The pauses before each pass; answering false ends the thread (tests), the program's never does.
using Wait = std::function<bool(std::chrono::seconds)>;
using Clock = std::function<std::chrono::steady_clock::time_point()>;

bool sleep(std::chrono::seconds pause);
std::chrono::steady_clock::time_point steady_now();

// The thread's passes on the calling thread, until `wait` answers false: the first bank sync comes
// only after a day of running, then at most once a day.
void run(Books& books, const Steps& steps, const Wait& wait, const Clock& clock);
void run(shell::Shell& app, Books& books, const Wait& wait, const Clock& clock);

// Starts the thread for the life of the process.
void start(shell::Shell& app, std::shared_ptr<Books> books, Wait wait = sleep,
           Clock clock = steady_now);

}  // namespace marlow_desktop_lib::scan_thread
