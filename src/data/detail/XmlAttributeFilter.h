#pragma once

#include <string>
#include <string_view>

namespace data::detail {

/// The XML parser rejects a whole document when one start tag repeats an attribute name, but a table row should
/// just keep the first value. When some start tag of the text repeats a name, this writes a copy without the
/// repeats to out and returns true; otherwise it returns false and out is untouched. Markup it cannot follow is
/// left as it is for the parser to judge.
bool removeRepeatedAttributes(std::string_view text, std::string& out);

}  // namespace data::detail
