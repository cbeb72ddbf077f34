// bills.cpp: the user's names for the companies of scanned bills.
#include "fin_app/bills.hpp"

#include "fin_app/app.hpp"

namespace fin_app {

Result<bills::BillerNames> App::biller_names() const {
  auto text = from_store(db_.get_setting(bills::kBillerNamesSetting));
  if (!text) return tl::unexpected(text.error());
  return decode_or_empty<bills::BillerNames>(*text);
}

}  // namespace fin_app
