#pragma once

#include <initializer_list>
#include <string>

namespace data {

/// The text of a message of the message table, or the key itself when the table has none, so that a missing
/// text shows up as its key instead of as nothing.
std::string messageText(const std::string& key);

/// True when the message table holds an entry for the key, loading the table first; the name the screens use for
/// MessageTemplate::Exist (same answer, including keys asked for before that have no text).
bool isMessageExisit(const std::string& key);

/// Fills the integer conversions of a printf-style text from the table ("%d", "%02d", "%i", "%u", "%x", "%o" with
/// flags, width and precision; "%%" is a percent sign) with the values in order. Texts come from data files, so any
/// other conversion, a length modifier, "*", a width above 64 or more conversions than values makes it return false
/// with out untouched, instead of reading arguments that are not there.
bool formatIntegers(const std::string& format, std::initializer_list<int> values, std::string& out);

}  // namespace data
