/*
 * Builds both kinds of refusal text along one path: HashForm and InvertedForm pass their mark and
 * width to Form, which checks the key, has Field fit the value and joins the parts. Key and value
 * have fixed lengths in characters, so each part stands at a known position behind the mark. No
 * state is kept between calls.
 */
#include "appserver/error_forms.h"

#include <stdexcept>
#include <vector>

namespace appserver {

namespace {

constexpr std::string_view invertedMark = "\xC2\xBF"; // U+00BF

// The characters (code points) of a UTF-8 text, each as its bytes.
std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> chars;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A lead byte near the end can promise more bytes than are left; it then counts as one
        // character, which also keeps the loop below inside the text.
        if (i + length > text.size())
            length = 1;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                length = 1;
                break;
            }
        }
        chars.push_back(text.substr(i, length));
        i += length;
    }
    return chars;
}

// Size in bytes equals size in characters here because only ASCII passes. A blank or "*" is
// refused since those two delimit the value in the finished form.
void CheckKey(std::string_view key) {
    bool plain = key.size() == 10;
    for (char c : key)
        plain = plain && c > ' ' && static_cast<unsigned char>(c) < 0x80 && c != '*';
    if (!plain)
        throw std::logic_error("A refusal key has 10 plain characters: \"" + std::string(key) +
                               "\"");
}

// The value cut or blank-padded to `width` characters, without the characters that would
// move the screen's positions.
std::string Field(std::string_view value, std::size_t width, bool invertedMarkToo) {
    std::string out;
    std::size_t count = 0;
    for (std::string_view c : Characters(value)) {
        if (count == width)
            break;
        const bool moves = c == "*" || (invertedMarkToo && c == invertedMark);
        out += moves ? std::string_view(" ") : c;
        ++count;
    }
    // The loop stops at width, so this subtraction can't wrap. With width 5, "A*B" becomes "A B"
    // and two blanks.
    out.append(width - count, ' ');
    return out;
}

std::string Form(std::string_view mark, std::string_view key, std::string_view value,
                 std::size_t width, bool invertedMarkToo) {
    CheckKey(key);
    std::string out;
    out += mark;
    out += key;
    out += ' ';
    out += Field(value, width, invertedMarkToo);
    out += '*';
    return out;
}

} // namespace

std::string HashForm(std::string_view key, std::string_view value) {
    return Form("#", key, value, HashValueWidth, true);
}

std::string InvertedForm(std::string_view key, std::string_view value) {
    return Form(invertedMark, key, value, InvertedValueWidth, false);
}

} // namespace appserver
