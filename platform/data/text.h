#pragma once
// Text helpers, written once: blanks trimmed, case changed, and texts counted, sliced and cut
// short by code points, not bytes (edits count and select characters; rules that take "the
// first n characters" mean code points).
#include <string>
#include <string_view>

// Invalid bytes decode as U+FFFD so that a bad text never stops an edit.
std::u32string Utf8ToU32(std::string_view text);
std::string U32ToUtf8(std::u32string_view text);
std::string CodePointToUtf8(char32_t codePoint);

// Upper/lower case of ASCII and Latin-1 letters (the Portuguese alphabet).
char32_t UpperCase(char32_t c);
char32_t LowerCase(char32_t c);
std::string Utf8UpperCase(std::string_view text);
std::string Utf8LowerCase(std::string_view text);
// ASCII letters only, every other byte kept (keys, codes, contexts).
std::string UpperAscii(std::string text);
std::string LowerAscii(std::string text);

// Without the leading and trailing blanks: spaces and control characters (tab, CR, LF ...).
std::string Trim(std::string_view text);

// The number of code points.
std::size_t Utf8Length(std::string_view text);
// `count` code points from code point `start` (fewer when the text ends first; empty when it
// starts past the end).
std::string Utf8Copy(std::string_view text, std::size_t start, std::size_t count);
// The text when it has at most `max` code points; otherwise its first max - 3 and "...".
std::string Excerpt(std::string_view text, std::size_t max);

bool IsLetter(char32_t c); // ASCII and Latin-1 letters
bool IsDigit(char32_t c);
