#pragma once

#include <string>
#include <string_view>

namespace data::detail {

/// What removeRepeatedAttributes found.
enum class AttributeScan {
    Unchanged,  ///< no start tag repeats a name; out is untouched
    Filtered,   ///< out holds the text without the repeats
    TooMany,    ///< the start tags hold more attributes than kMaxAttributeWork allows; out is untouched
};

/// The parser compares every attribute of a start tag with the ones before it, so a tag of n attributes costs
/// n * (n - 1) / 2 comparisons: a 16 MiB table of one huge row would take hours. No table of the game comes near
/// this budget (a single row of about 8000 attributes reaches it).
inline constexpr unsigned long long kMaxAttributeWork = 1ull << 25;

/// The XML parser rejects a whole document when one start tag repeats an attribute name, but a table row should
/// just keep the first value. When some start tag of the text repeats a name, this writes a copy without the
/// repeats to out. Markup it cannot follow is left as it is for the parser to judge.
AttributeScan removeRepeatedAttributes(std::string_view text, std::string& out);

}  // namespace data::detail
