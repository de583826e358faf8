#pragma once
// Code-point helpers for the text controls: edits count, select and case-convert characters,
// not bytes.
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

bool IsLetter(char32_t c); // ASCII and Latin-1 letters
bool IsDigit(char32_t c);
