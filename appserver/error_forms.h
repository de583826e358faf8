#pragma once
// The coded refusals the screen decodes into its own catalog texts:
//
//   "#" form   "#" key " " value "*"   value: 5 characters (a service code)
//   "¿" form   "¿" key " " value "*"   value: 20 characters (an airline name)
//
// The key is one of the screen's 10-character message keys; the value is padded with blanks to
// its width (the screen trims them) or cut to it, counted in characters, not bytes. A "*" in
// the value, and a "¿" in a "#" form's value, would move the positions the screen reads: each
// becomes a blank.
#include <string>
#include <string_view>

namespace appserver {

constexpr std::size_t HashValueWidth = 5;
constexpr std::size_t InvertedValueWidth = 20;

// Raise std::logic_error for a key that is not 10 plain characters.
std::string HashForm(std::string_view key, std::string_view value);
std::string InvertedForm(std::string_view key, std::string_view value);

} // namespace appserver
