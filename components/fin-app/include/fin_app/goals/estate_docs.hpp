// fin_app/goals/estate_docs.hpp: the household's checklist of estate documents and each person's
// will plan, one record in the setting "estate_documents", shared by every plan.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"
#include "fin_core/json_rows.hpp"

namespace fin_app {
class App;
}

namespace fin_app::estate_docs {

inline constexpr std::string_view kSetting = "estate_documents";
inline constexpr std::size_t kMaxEntries = 300;
inline constexpr std::size_t kMaxText = 2000;  // characters

struct EstateDoc {
  std::string kind;
  std::string person;
  std::string status;    // "have", "update", "missing", "na" or empty
  std::string reviewed;  // "2021-05" or "2021-05-17", or empty
  std::string kept;
  std::string contact;
  std::string note;
  bool operator==(const EstateDoc&) const = default;
};

struct WillPlan {
  std::string person;
  std::string executor;
  std::string backup_executor;
  std::string guardian;
  std::string backup_guardian;
  std::string gifts;
  std::string rest;
  std::string wishes;
  bool operator==(const WillPlan&) const = default;
};

struct EstateDocs {
  std::vector<EstateDoc> docs;
  std::vector<WillPlan> wills;
  bool operator==(const EstateDocs&) const = default;
};

[[nodiscard]] tl::expected<EstateDocs, std::string> from_json(const fin_core::json::Json& v);
// The record as its setting holds it: repeated keys refused, faults with their place.
[[nodiscard]] tl::expected<EstateDocs, std::string> read_text(std::string_view text);
fin_core::json::OrderedJson to_json(const EstateDocs& docs);
fin_core::json::OrderedJson to_json(const EstateDoc& doc);
fin_core::json::OrderedJson to_json(const WillPlan& will);

// Nothing, or the first failed check's sentence.
std::optional<std::string> check(const EstateDocs& docs);

// The stored record; both lists empty before the first save. Stored text that does not read
// answers the reader's message.
Result<EstateDocs> estate_documents(const App& app);
// Trims kinds, persons and reviewed months, keeps the last of repeated documents (same kind and
// person) and will plans (same trimmed person), checks, stores and answers the cleaned record.
Result<EstateDocs> save_estate_documents(App& app, EstateDocs docs);

}  // namespace fin_app::estate_docs

#define FIN_APP_ESTATE_DOCS_ROW(R)                                 \
  template <>                                                      \
  struct fin_core::json::rows::RowTable<fin_app::estate_docs::R> { \
    static const Table<fin_app::estate_docs::R>& get();            \
  };
FIN_APP_ESTATE_DOCS_ROW(EstateDoc)
FIN_APP_ESTATE_DOCS_ROW(WillPlan)
FIN_APP_ESTATE_DOCS_ROW(EstateDocs)
#undef FIN_APP_ESTATE_DOCS_ROW
