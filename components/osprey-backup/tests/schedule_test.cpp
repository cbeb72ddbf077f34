// The backup schedule: its stored form with defaults and clamps, the page's checks, and slots.
#include "osprey_backup/schedule.hpp"

#include <gtest/gtest.h>

#include "fin_core/json.hpp"

namespace {

using namespace osprey_backup;

// Takes backup settings along their two ways in and then asks them for slots. Stored text goes
// through from_json, which always yields usable settings, while page input goes through read and
// then validated, either of which can refuse with a message. Results are mostly compared as
// to_json text, so key order and explicit nulls are part of what is checked. The slot cases build
// their settings through from_json too, so they rely on its defaults for fields they leave out.
LocalDateTime at(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s = 0) {
  return *LocalDateTime::make(y, mo, d, h, mi, s);
}

// The full text of the default settings, in the order to_json writes the keys. Both the
// stored-text and the page cases compare against it, so a changed default has to be changed here
// as well, and in the longer literals that repeat it.
constexpr const char* defaults =
    R"({"frequency":"weekly","weekday":0,"dayOfMonth":1,"hour":2,"minute":0,"folder":null,"keep":10})";

TEST(BackupSchedule, StoredTextReadsWithDefaultsAndClamps) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {std::nullopt, defaults},
      {"", defaults},
      {"not json", defaults},
      {R"({"frequency":"hourly"})", defaults},
      {R"({"hour":"2"})", defaults},
      {R"({"hour":256})", defaults},
      {R"({"hour":-1})", defaults},
      {R"({"hour":2.5})", defaults},
      {R"({"keep":1,"keep":2})", defaults},
      {R"({"frequency":"monthly","dayOfMonth":31,"keep":0})",
       R"({"frequency":"monthly","weekday":0,"dayOfMonth":28,"hour":2,"minute":0,"folder":null,"keep":1})"},
      {R"({"weekday":9,"dayOfMonth":0,"hour":99,"minute":75,"keep":4000,"folder":"   ","extra":true})",
       R"({"frequency":"weekly","weekday":6,"dayOfMonth":1,"hour":23,"minute":59,"folder":null,"keep":100})"},
      {R"({"folder":" /Backups "})",
       R"({"frequency":"weekly","weekday":0,"dayOfMonth":1,"hour":2,"minute":0,"folder":" /Backups ","keep":10})"},
      {R"(["daily",3,5,7])",
       R"({"frequency":"daily","weekday":3,"dayOfMonth":5,"hour":7,"minute":0,"folder":null,"keep":10})"},
  };
  // Two kinds of bad value part ways here. One that can't be read into its field, such as hour
  // 256, -1, 2.5 or "2", discards the whole object and gives the defaults, as does a repeated key.
  // One that can be read but is out of range is clamped by itself: hour 99 becomes 23 and the
  // other fields are kept. An array is read by position, and fields past its end take their
  // defaults.
  for (const auto& [stored, want] : cases) {
    SCOPED_TRACE(stored.value_or("(absent)"));
    EXPECT_EQ(BackupSettings::from_json(stored).to_json(), want);
  }
}

// Folds the three outcomes into one string: a failed read is prefixed with "unread: ", a failed
// check gives its bare message, and success gives the settings as JSON. The prefix shows which
// stage refused the input. The parse result is dereferenced unchecked, so the argument has to be
// well-formed JSON.
std::string checked(const char* from_page) {
  const auto read = BackupSettings::read(*fin_core::json::parse(from_page));
  if (!read) return "unread: " + read.error();
  const auto v = read->validated();
  return v ? v->to_json() : v.error();
}

TEST(BackupSchedule, SettingsFromThePageAreCheckedInOrder) {
  const std::pair<const char*, std::string> cases[] = {
      {R"({"frequency":"monthly","dayOfMonth":31,"keep":0})",
       "Pick a day of the month from 1 to 28."},
      {R"({"frequency":"monthly","dayOfMonth":5,"keep":0})", "Keep between 1 and 100 backups."},
      {R"({"weekday":7,"keep":0})", "Pick a day of the week."},
      {R"({"hour":24})", "Pick a time of day."},
      {R"({"minute":60})", "Pick a time of day."},
      {R"({"keep":101})", "Keep between 1 and 100 backups."},
      {R"({"folder":"Backups"})", "Choose a full folder path for backups."},
      {R"({"folder":"  /home/ann/Backups  "})",
       R"({"frequency":"weekly","weekday":0,"dayOfMonth":1,"hour":2,"minute":0,"folder":"/home/ann/Backups","keep":10})"},
      {R"({"folder":"   "})", defaults},
      {R"({"frequency":"off"})",
       R"({"frequency":"off","weekday":0,"dayOfMonth":1,"hour":2,"minute":0,"folder":null,"keep":10})"},
      {R"({"frequency":"Daily"})",
       "unread: unknown variant `Daily` for field `frequency`, expected one of `off`, `daily`, "
       "`weekly`, `monthly`"},
      {R"({"weekday":256})", "unread: invalid value for field `weekday`: 256, expected 0 to 255"},
      {R"({"keep":-3})", "unread: invalid value for field `keep`: -3, expected 0 to 4294967295"},
      {R"({"hour":1.0})", "unread: invalid type for field `hour`: expected a whole number"},
      {R"({"folder":7})", "unread: invalid type for field `folder`: expected a string"},
  };
  // Rows with two faults pin the order of the checks: with dayOfMonth 31 and keep 0 the day's
  // message wins, so the keep check must come later. Values that stored text would have clamped
  // are refused here, and the folder is trimmed, whereas the stored form keeps its surrounding
  // spaces.
  for (const auto& [page, want] : cases) {
    SCOPED_TRACE(page);
    EXPECT_EQ(checked(page), want);
  }
}

// Joins both neighbours of a moment as "previous / next", with "none" for an empty optional, so
// one comparison covers the pair.
std::string slots(const char* settings, const LocalDateTime& now) {
  const BackupSettings s = BackupSettings::from_json(std::string(settings));
  const auto prev = s.previous_slot(now);
  const auto next = s.next_slot(now);
  return (prev ? prev->iso() : "none") + " / " + (next ? next->iso() : "none");
}

TEST(BackupSchedule, MostRecentAndNextSlot) {
  const char* sunday_2am = R"({"frequency":"weekly","weekday":0,"hour":2})";
  const std::tuple<const char*, const char*, LocalDateTime, const char*> cases[] = {
      // 2026-01-04 is a Sunday.
      {"weekly, a minute early", sunday_2am, at(2026, 1, 4, 1, 59),
       "2025-12-28T02:00:00 / 2026-01-04T02:00:00"},
      {"weekly, on the second", sunday_2am, at(2026, 1, 4, 2, 0, 0),
       "2026-01-04T02:00:00 / 2026-01-11T02:00:00"},
      {"weekly, on Wednesday", sunday_2am, at(2026, 1, 7, 12, 0),
       "2026-01-04T02:00:00 / 2026-01-11T02:00:00"},
      {"weekly on Saturday", R"({"frequency":"weekly","weekday":6,"hour":2})",
       at(2026, 1, 7, 12, 0), "2026-01-03T02:00:00 / 2026-01-10T02:00:00"},
      {"daily just after midnight", R"({"frequency":"daily","hour":23,"minute":59})",
       at(2026, 1, 7, 0, 10), "2026-01-06T23:59:00 / 2026-01-07T23:59:00"},
      {"monthly before the slot on the first", R"({"frequency":"monthly","dayOfMonth":1,"hour":2})",
       at(2026, 1, 1, 1, 0), "2025-12-01T02:00:00 / 2026-01-01T02:00:00"},
      {"monthly on the 28th", R"({"frequency":"monthly","dayOfMonth":28,"hour":2})",
       at(2026, 3, 10, 9, 0), "2026-02-28T02:00:00 / 2026-03-28T02:00:00"},
      {"off", R"({"frequency":"off"})", at(2026, 1, 7, 12, 0), "none / none"},
  };
  // The previous slot may equal the current moment but the next one is strictly later: at exactly
  // 02:00:00 on Sunday 4 January the answers are that same moment and 11 January. At 00:10 a daily
  // 23:59 slot last fell on the day before, so the search has to step back across midnight, just
  // as the monthly case steps back into December.
  for (const auto& [name, settings, now, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(slots(settings, now), want);
  }
}

TEST(BackupSchedule, FolderInUse) {
  BackupSettings s;
  // With no folder chosen the fallback passed in is used; once one is set, the fallback is
  // ignored.
  EXPECT_EQ(s.folder_or("/data/Backups"), "/data/Backups");
  s.folder = "/mnt/share";
  EXPECT_EQ(s.folder_or("/data/Backups"), "/mnt/share");
}

}  // namespace
