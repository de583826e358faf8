/*
 * Parses a mask into a list of positions, each a literal or a slot, and converts between the
 * stored value and edit characters, of which there is one per position. The constructor fills
 * positions_ and the flags; the other methods only read them. Empty slots carry blank_ while
 * editing and a space in the stored value, so a gap between characters survives storing.
 */
#include "platform/ui/editmask.h"

#include "platform/data/text.h"

namespace {
bool IsSlotClass(char32_t c) {
    switch (c) {
    case U'L':
    case U'l':
    case U'A':
    case U'a':
    case U'0':
    case U'9':
    case U'#':
    case U'C':
    case U'c':
        return true;
    default:
        return false;
    }
}

// The other classes, l a 9 # c, may stay blank in a complete value.
bool IsRequired(char32_t cls) {
    return cls == U'L' || cls == U'A' || cls == U'0' || cls == U'C';
}
} // namespace

TEditMask::TEditMask(const std::string& mask) {
    std::u32string text = Utf8ToU32(mask);
    // The sections after the mask: the save flag and the blank character.
    std::u32string body = text;
    std::size_t semi = std::u32string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escaped semicolon belongs to the mask and does not end it.
        if (text[i] == U'\\') {
            ++i;
            continue;
        }
        if (text[i] == U';') {
            semi = i;
            break;
        }
    }
    if (semi != std::u32string::npos) {
        body = text.substr(0, semi);
        std::u32string rest = text.substr(semi + 1);
        std::size_t semi2 = rest.find(U';');
        std::u32string flag = rest.substr(0, semi2);
        // Only a flag of exactly "0" drops the literals; an empty or other flag keeps them.
        saveLiterals_ = !(flag == U"0");
        // For "!99:99;0; " rest is "0; ", so semi2 is 1 and the blank becomes a space; without a
        // third section it stays '_'.
        if (semi2 != std::u32string::npos && semi2 + 1 < rest.size())
            blank_ = rest[semi2 + 1];
    }
    int caseMode = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char32_t c = body[i];
        // Test "<>" before '<', which would otherwise switch to lower case and leave '>' to switch
        // to upper.
        if (c == U'<' && i + 1 < body.size() && body[i + 1] == U'>') {
            caseMode = 0;
            ++i;
        } else if (c == U'>') {
            caseMode = 1;
        } else if (c == U'<') {
            caseMode = 2;
        } else if (c == U'!') {
            dropLeadingBlanks_ = true;
        } else if (c == U'\\' && i + 1 < body.size()) {
            // A backslash at the very end has nothing to escape and becomes a literal itself.
            positions_.push_back({true, body[++i], 0});
        } else if (IsSlotClass(c)) {
            positions_.push_back({false, c, caseMode});
        } else {
            positions_.push_back({true, c, 0});
        }
    }
}

char32_t TEditMask::Accept(std::size_t pos, char32_t c) const {
    if (pos >= positions_.size() || positions_[pos].literal)
        return 0;
    const Position& p = positions_[pos];
    bool ok = false;
    switch (p.ch) {
    case U'L':
    case U'l':
        ok = IsLetter(c);
        break;
    case U'A':
    case U'a':
        ok = IsLetter(c) || IsDigit(c);
        break;
    case U'0':
    case U'9':
        ok = IsDigit(c);
        break;
    case U'#':
        ok = IsDigit(c) || c == U'+' || c == U'-';
        break;
    default:
        ok = c >= 32;
        break;
    }
    if (!ok)
        return 0;
    if (p.caseMode == 1)
        return UpperCase(c);
    if (p.caseMode == 2)
        return LowerCase(c);
    return c;
}

std::size_t TEditMask::NextSlot(std::size_t pos) const {
    while (pos < positions_.size() && positions_[pos].literal)
        ++pos;
    return pos;
}

long TEditMask::PrevSlot(std::size_t pos) const {
    // Signed, so the walk can pass position 0 and return -1.
    long i = static_cast<long>(pos) - 1;
    while (i >= 0 && positions_[i].literal)
        --i;
    return i;
}

std::u32string TEditMask::BlankChars() const {
    std::u32string chars;
    for (const Position& p : positions_)
        chars.push_back(p.literal ? p.ch : blank_);
    return chars;
}

std::u32string TEditMask::FromStored(const std::string& stored) const {
    std::u32string value = Utf8ToU32(stored);
    std::u32string chars = BlankChars();
    if (saveLiterals_) {
        // Position by position; literals stay the mask's.
        for (std::size_t i = 0; i < chars.size() && i < value.size(); ++i)
            if (!positions_[i].literal && value[i] != U' ')
                chars[i] = value[i];
    } else {
        // next moves on only at slots: "2130" under "99:99" gives "21:30", and "2 30" gives
        // "2_:30", the space using up its slot.
        std::size_t next = 0;
        for (std::size_t i = 0; i < chars.size() && next < value.size(); ++i) {
            if (positions_[i].literal)
                continue;
            if (value[next] != U' ')
                chars[i] = value[next];
            ++next;
        }
    }
    return chars;
}

std::string TEditMask::ToStored(const std::u32string& chars) const {
    std::u32string out;
    for (std::size_t i = 0; i < positions_.size() && i < chars.size(); ++i) {
        if (positions_[i].literal) {
            if (saveLiterals_)
                out.push_back(positions_[i].ch);
            continue;
        }
        out.push_back(chars[i] == blank_ ? U' ' : chars[i]);
    }
    // An all-blank value is empty, literals or not.
    bool anyFilled = false;
    for (std::size_t i = 0; i < positions_.size() && i < chars.size(); ++i)
        if (!positions_[i].literal && chars[i] != blank_)
            anyFilled = true;
    // Without this, a blank "99:99" with saved literals would be stored as two spaces and a colon.
    if (!anyFilled)
        return {};
    while (!out.empty() && out.back() == U' ')
        out.pop_back();
    // With '!' a blank first slot, as in "_1:30" with literals not stored, gives "130" rather than
    // " 130".
    if (dropLeadingBlanks_) {
        std::size_t lead = 0;
        while (lead < out.size() && out[lead] == U' ')
            ++lead;
        out.erase(0, lead);
    }
    return U32ToUtf8(out);
}

// Under "09", "1_" is complete, since only the 0 is required, and "_1" is not; "__" passes as an
// empty field.
bool TEditMask::Complete(const std::u32string& chars) const {
    bool anyFilled = false, missing = false;
    for (std::size_t i = 0; i < positions_.size() && i < chars.size(); ++i) {
        if (positions_[i].literal)
            continue;
        if (chars[i] != blank_)
            anyFilled = true;
        else if (IsRequired(positions_[i].ch))
            missing = true;
    }
    return !anyFilled || !missing;
}
