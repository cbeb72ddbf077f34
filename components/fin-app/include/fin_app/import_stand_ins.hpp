// fin_app/import_stand_ins.hpp: what the statement import asks of the
// portfolio features and the assistant, standing in until those are built.
#pragma once
#include <string>
#include <string_view>

namespace fin_app {

// The lower-cased kind holds "invest", "retire", "brokerage", "ira", "401", "403" or "hsa".
bool is_investment_kind(std::string_view kind);

namespace ai {

// The top of a statement file, account numbers masked, for the model to name the statement.
// Until the model inputs have their masking this gives the empty text, so no statement text
// reaches a model and statements are filed under the account name.
std::string statement_header(std::string_view bytes);

}  // namespace ai

}  // namespace fin_app
