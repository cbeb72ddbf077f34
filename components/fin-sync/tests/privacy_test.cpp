/*
 * Checks what a household member's private data shows to the partner and which of the partner's
 * changes are accepted here. One test blanks a private line and fixes what is left of it. The next
 * puts accounts, lines and linked documents through the write rules, where the account's level,
 * who it came from and the line's private flag decide together. The last fixes the order in which
 * a line's fields are written and how level names are read.
 */
#include "fin_sync/privacy.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

namespace privacy = fin_sync::privacy;
using privacy::AccountHere;
using privacy::Level;
using privacy::LineHere;

TEST(PrivacyMask, APrivateLineSaysNothingOfWhatTheMoneyWasFor) {
  // Each descriptive field starts with a real value, so one that mask() forgot would show up in
  // the text compared below.
  std::map<std::string, privacy::Json> line = {
      {"account", "a:1"},   {"day", "2026-03-01"},
      {"cents", -1250},     {"payee", "Pharmacy"},
      {"memo", "pills"},    {"category", "Health"},
      {"stream", "s"},      {"pending", false},
      {"note", "n"},        {"tags", "t"},
      {"side", "personal"}, {"owner", "p1"},
      {"side_by", "rule"},  {"merchant", "m"},
      {"hidden", false},    {"private", true},
      {"external_id", "e"}, {"splits", privacy::Json::array({{{"cents", 1}}})},
  };
  // Masks in place and keeps all the keys. The account, day, amount, owner, side and flags stay;
  // payee becomes "Private", memo, note and tags become empty text, splits an empty list, and
  // category, merchant, stream and external_id null.
  privacy::mask(line);
  EXPECT_EQ(
      privacy::Json(line).dump(),
      R"({"account":"a:1","category":null,"cents":-1250,"day":"2026-03-01","external_id":null,"hidden":false,)"
      R"("memo":"","merchant":null,"note":"","owner":"p1","payee":"Private","pending":false,"private":true,)"
      R"("side":"personal","side_by":"rule","splits":[],"stream":null,"tags":""})");
  // The first argument is the line's private flag, the second whether it came from the partner.
  EXPECT_TRUE(privacy::masks(true, false));
  EXPECT_FALSE(privacy::masks(true, true));  // the partner's own line: they hold it already
  EXPECT_FALSE(privacy::masks(false, false));
}

TEST(PrivacyWrites, WhatAPartnerMayWriteHere) {
  // The second member says whether the account came from the partner. With theirs it outweighs the
  // level: that account is Private, yet the partner may write to it.
  const AccountHere shared{Level::Shared, false};
  const AccountHere balance{Level::Balance, false};
  const AccountHere hidden{Level::Private, false};
  const AccountHere theirs{Level::Private, true};  // came from the partner
  // No field name stands for deleting the whole row.
  const std::optional<std::string_view> none;
  using Acct = std::optional<AccountHere>;
  using Line = std::optional<LineHere>;

  // Visibility is refused even for an account that isn't here, though other fields of such an
  // account are accepted. For an account that is here and isn't the partner's, the level must be
  // Shared.
  const std::tuple<const char*, bool, bool> accounts[] = {
      {"visibility of any account", privacy::may_write_account(shared, "visibility"), false},
      {"visibility of an account not here", privacy::may_write_account(Acct{}, "visibility"),
       false},
      {"shared account", privacy::may_write_account(shared, "name"), true},
      {"balance account", privacy::may_write_account(balance, "name"), false},
      {"private account, deletion", privacy::may_write_account(hidden, none), false},
      {"partner's account", privacy::may_write_account(theirs, "name"), true},
      {"account not here", privacy::may_write_account(Acct{}, "name"), true},
  };
  for (const auto& [name, got, want] : accounts) {
    SCOPED_TRACE(name);
    EXPECT_EQ(got, want);
  }

  // The account is judged first: Balance or Private refuses the write unless the account is the
  // partner's or isn't here. In a shared account a private line still takes cents and deletion but
  // not payee or splits, which mask() blanks, so a partner's masked copy can't replace the real
  // values. may_place_line judges the target account alone, for new and moved lines.
  const std::tuple<const char*, bool, bool> lines[] = {
      {"line not here", privacy::may_write_line(Line{}, "payee"), true},
      {"line in a shared account", privacy::may_write_line(LineHere{shared, false}, "payee"), true},
      {"line in a balance account", privacy::may_write_line(LineHere{balance, false}, "cents"),
       false},
      {"delete in a private account", privacy::may_write_line(LineHere{hidden, false}, none),
       false},
      {"delete in a shared account", privacy::may_write_line(LineHere{shared, false}, none), true},
      {"private line: payee", privacy::may_write_line(LineHere{shared, true}, "payee"), false},
      {"private line: splits", privacy::may_write_line(LineHere{shared, true}, "splits"), false},
      {"private line: cents", privacy::may_write_line(LineHere{shared, true}, "cents"), true},
      {"private line: delete", privacy::may_write_line(LineHere{shared, true}, none), true},
      {"partner's private line: payee", privacy::may_write_line(LineHere{theirs, true}, "payee"),
       true},
      {"line whose account is not here",
       privacy::may_write_line(LineHere{std::nullopt, false}, "payee"), true},
      {"visibility of a line", privacy::may_write_line(LineHere{shared, false}, "visibility"),
       false},
      {"created into a shared account", privacy::may_place_line(shared), true},
      {"created into a balance account", privacy::may_place_line(balance), false},
      {"moved into a private account", privacy::may_place_line(hidden), false},
      {"moved into the partner's account", privacy::may_place_line(theirs), true},
      {"created into an account not here", privacy::may_place_line(Acct{}), true},
  };
  for (const auto& [name, got, want] : lines) {
    SCOPED_TRACE(name);
    EXPECT_EQ(got, want);
  }

  // A document follows the line it is linked to, and more strictly: a private line in a shared
  // account may be deleted, but a document linked to it may not. With no linked line there is
  // nothing to refuse it for.
  const std::tuple<const char*, bool, bool> documents[] = {
      {"linked to no line", privacy::may_write_document(Line{}, "name"), true},
      {"linked to a shared line", privacy::may_write_document(LineHere{shared, false}, "name"),
       true},
      {"linked to a private line", privacy::may_write_document(LineHere{shared, true}, none),
       false},
      {"linked to a line of a balance account",
       privacy::may_write_document(LineHere{balance, false}, "txn"), false},
      {"linked to the partner's private line",
       privacy::may_write_document(LineHere{theirs, true}, "name"), true},
  };
  for (const auto& [name, got, want] : documents) {
    SCOPED_TRACE(name);
    EXPECT_EQ(got, want);
  }
}

TEST(PrivacyWrites, PrivateIsWrittenFirst) {
  // Private moves to the front whatever its place in the input, and the other names come out in
  // alphabetical order.
  EXPECT_EQ(privacy::write_order({"payee", "cents", "private", "account"}),
            (std::vector<std::string>{"private", "account", "cents", "payee"}));
  EXPECT_EQ(privacy::level_of("balance"), Level::Balance);
  // Names match by exact case, and an unknown one gives nullopt instead of falling back to some
  // level, so the caller has to decide.
  EXPECT_EQ(privacy::level_of("Balance"), std::nullopt);
  EXPECT_EQ(privacy::level_text(Level::Private), "private");
}

}  // namespace
