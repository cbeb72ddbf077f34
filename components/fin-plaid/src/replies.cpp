// replies.cpp: reading the proxy's status-200 replies. Each body is one JSON object; records
// nested in it may also come as arrays of their values in field order, as every record may.
#include <fmt/format.h>

#include "fin_core/day.hpp"
#include "fin_plaid/proxy.hpp"
#include "read.hpp"

namespace fin_plaid::proxy {

namespace {

using read::Fault;
using read::Fields;
using read::Path;
using read::Read;
using read::take;

// "primary" must be there, while a missing "detailed" reads as empty. A fault in either fails the
// whole transaction, because txn() passes it on.
Read<PlaidCategory> category(const Json& v, const Path& at) {
  auto f = Fields::of(v, at, {"primary", "detailed"});
  if (!f) return tl::unexpected(std::move(f.error()));
  PlaidCategory out;
  auto primary = f->text("primary");
  if (!primary) return tl::unexpected(std::move(primary.error()));
  out.primary = std::move(*primary);
  auto detailed = f->text_or_empty("detailed");
  if (!detailed) return tl::unexpected(std::move(detailed.error()));
  out.detailed = std::move(*detailed);
  return out;
}

Read<PlaidTxn> txn(const Json& v, const Path& at) {
  // The order of these names is part of the format: an array record is matched by position, so
  // "date" has to stay third and a new field can only go at the end without shifting the others.
  auto f = Fields::of(v, at,
                      {"transaction_id", "account_id", "date", "amount", "name", "merchant_name",
                       "pending", "pending_transaction_id", "personal_finance_category"});
  if (!f) return tl::unexpected(std::move(f.error()));
  PlaidTxn out;
  std::string date;
  std::optional<Fault> fault;
  // && stops at the first field that does not read, and take() fills `fault` whenever it returns
  // false. So `fault` surely holds a value when `ok` is false, which the dereference below relies
  // on.
  const bool ok =
      take(f->text("transaction_id"), out.transaction_id, fault) &&
      take(f->text("account_id"), out.account_id, fault) && take(f->text("date"), date, fault) &&
      take(f->number("amount"), out.amount, fault) &&
      take(f->text_or_empty("name"), out.name, fault) &&
      take(f->text_or_null("merchant_name"), out.merchant_name, fault) &&
      take(f->flag_or("pending", false), out.pending, fault) &&
      take(f->text_or_null("pending_transaction_id"), out.pending_transaction_id, fault);
  if (!ok) return tl::unexpected(std::move(*fault));
  const auto day = fin_core::day::parse_day(date);
  // The field did read as text, so the fault is raised through the record, which places it at the
  // date itself and not at the transaction.
  if (!day) return f->fault("date", fmt::format("invalid date `{}`", date));
  out.date = *day;
  // raw() and not present(), because null is as good as absent here: both leave the transaction
  // without a category, where present() would turn null into a fault.
  const Json* pfc = f->raw("personal_finance_category");
  if (pfc != nullptr && !pfc->is_null()) {
    // Passing the field's own path lets a fault inside the category show its full place, such as
    // added, 2, personal_finance_category, primary.
    auto c = category(*pfc, f->path_of("personal_finance_category"));
    if (!c) return tl::unexpected(std::move(c.error()));
    out.personal_finance_category = std::move(*c);
  }
  return out;
}

// Only "account_id" is required, as it is what ties transactions to the account. A missing name or
// type reads as empty, while mask and subtype stay unset.
Read<PlaidAccount> account(const Json& v, const Path& at) {
  auto f = Fields::of(v, at, {"account_id", "name", "mask", "type", "subtype"});
  if (!f) return tl::unexpected(std::move(f.error()));
  PlaidAccount out;
  std::optional<Fault> fault;
  const bool ok = take(f->text("account_id"), out.account_id, fault) &&
                  take(f->text_or_empty("name"), out.name, fault) &&
                  take(f->text_or_null("mask"), out.mask, fault) &&
                  take(f->text_or_empty("type"), out.type, fault) &&
                  take(f->text_or_null("subtype"), out.subtype, fault);
  if (!ok) return tl::unexpected(std::move(*fault));
  return out;
}

// A removal carries nothing but the id, and an entry without one fails the page.
Read<RemovedTxn> removed(const Json& v, const Path& at) {
  auto f = Fields::of(v, at, {"transaction_id"});
  if (!f) return tl::unexpected(std::move(f.error()));
  RemovedTxn out;
  std::optional<Fault> fault;
  if (!take(f->text("transaction_id"), out.transaction_id, fault)) {
    return tl::unexpected(std::move(*fault));
  }
  return out;
}

// "next_cursor" is the one required field, so {"next_cursor":"c6"} is a complete page: its lists
// are empty and has_more is false. A list that is null faults, unlike one that is absent. The path
// is empty because the page is the root of the body.
Read<SyncPage> page(const Json& v) {
  auto f =
      Fields::of(v, {}, {"accounts", "added", "modified", "removed", "next_cursor", "has_more"});
  if (!f) return tl::unexpected(std::move(f.error()));
  SyncPage out;
  std::optional<Fault> fault;
  // list() hands each element to the named reader with the element's index added to the path. One
  // bad element fails the list and with it the page, so no half-read page gets through.
  const bool ok = take(f->list<PlaidAccount>("accounts", account), out.accounts, fault) &&
                  take(f->list<PlaidTxn>("added", txn), out.added, fault) &&
                  take(f->list<PlaidTxn>("modified", txn), out.modified, fault) &&
                  take(f->list<RemovedTxn>("removed", removed), out.removed, fault) &&
                  take(f->text("next_cursor"), out.next_cursor, fault) &&
                  take(f->flag_or("has_more", false), out.has_more, fault);
  if (!ok) return tl::unexpected(std::move(*fault));
  return out;
}

Read<LinkToken> link_token(const Json& v) {
  auto f = Fields::of(v, {}, {"link_token"});
  if (!f) return tl::unexpected(std::move(f.error()));
  LinkToken out;
  std::optional<Fault> fault;
  if (!take(f->text("link_token"), out.link_token, fault)) return tl::unexpected(std::move(*fault));
  return out;
}

Read<Exchanged> exchanged(const Json& v) {
  auto f = Fields::of(v, {}, {"access_token", "item_id"});
  if (!f) return tl::unexpected(std::move(f.error()));
  Exchanged out;
  std::optional<Fault> fault;
  // Both values are needed, and || stops at the first that is missing, so a reply with neither
  // reports "access_token".
  if (!take(f->text("access_token"), out.access_token, fault) ||
      !take(f->text("item_id"), out.item_id, fault)) {
    return tl::unexpected(std::move(*fault));
  }
  return out;
}

Read<Institution> institution(const Json& v) {
  auto f = Fields::of(v, {}, {"name", "logo", "primary_color"});
  if (!f) return tl::unexpected(std::move(f.error()));
  Institution out;
  std::optional<Fault> fault;
  // Each field is optional, so a reply with just a logo and a colour still reads. A value of the
  // wrong type fails the whole reply.
  if (!take(f->text_or_null("name"), out.name, fault) ||
      !take(f->text_or_null("logo"), out.logo, fault) ||
      !take(f->text_or_null("primary_color"), out.primary_color, fault)) {
    return tl::unexpected(std::move(*fault));
  }
  return out;
}

// The reader runs only when the body parsed as an object; a fault from either step is placed
// within `body` and becomes an Unexpected error. The parsed document is gone once the first
// statement ends, so a reader must return values that own their data and no pointers into the
// JSON.
template <class T, class Reader>
tl::expected<T, PlaidError> reply(std::string_view body, Reader reader) {
  auto got = read::object_text(body).and_then(reader);
  if (!got) return tl::unexpected(PlaidError::unexpected(read::describe(body, got.error())));
  return std::move(*got);
}

}  // namespace

// T appears only in the return type and cannot be deduced, so a caller names it, as in
// parse_ok<LinkToken>(body). Each specialisation ties one reply type to its reader.
template <>
tl::expected<LinkToken, PlaidError> parse_ok(std::string_view body) {
  return reply<LinkToken>(body, link_token);
}
template <>
tl::expected<Exchanged, PlaidError> parse_ok(std::string_view body) {
  return reply<Exchanged>(body, exchanged);
}
template <>
tl::expected<Institution, PlaidError> parse_ok(std::string_view body) {
  return reply<Institution>(body, institution);
}
template <>
tl::expected<SyncPage, PlaidError> parse_ok(std::string_view body) {
  return reply<SyncPage>(body, page);
}

}  // namespace fin_plaid::proxy
