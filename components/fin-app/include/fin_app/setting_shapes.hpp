// fin_app/setting_shapes.hpp: whether a text reads as what a setting's key holds, by the same
// reader the feature reads that setting with, so that no text is stored that its own page
// would then fail to read. The portable backup restores no setting without this check.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace fin_app::setting_shapes {

// Why `text` does not read as the setting `key`: the feature reader's message. None when it
// reads, and for a key with no shape here.
std::optional<std::string> fault(std::string_view key, std::string_view text);

// Whether `key` has a shape here.
bool known(std::string_view key);

}  // namespace fin_app::setting_shapes
