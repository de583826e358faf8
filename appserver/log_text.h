#pragma once
// Client input made safe to write into a log line or an answer's message: every byte that is
// a control character or not part of valid UTF-8 is written as \xNN (a backslash as \\), and
// the text is cut to a short excerpt that says how long the whole was. A log line then stays
// one line, holds no byte a terminal would act on, and costs the same for a 1 MiB input as for
// a short one; an echoed input is always valid UTF-8, which the JSON writer requires.
#include <cstddef>
#include <string>
#include <string_view>

namespace appserver {

// The longest excerpt of an input, in bytes of the input (an escape counts as one).
inline constexpr std::size_t ExcerptBytes = 64;

// `text` escaped, cut after about `limit` input bytes with "... (N bytes)" appended.
std::string Excerpt(std::string_view text, std::size_t limit = ExcerptBytes);

// Longer excerpt for messages that embed input (exception texts).
inline std::string MessageExcerpt(std::string_view text) {
    return Excerpt(text, 240);
}

} // namespace appserver
