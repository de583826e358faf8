#pragma once
// Edit masks: "<mask>[;<save literals 0|1>[;<blank char>]]".
//
// Mask characters: L letter, l optional letter, A letter or digit, a optional letter or digit,
// 0 digit, 9 optional digit, # optional digit or sign, C any character, c optional any
// character; > upper-cases what follows, < lower-cases, <> stops converting; ! drops leading
// blanks from the stored value; \ makes the next character a literal; anything else is a
// literal shown while editing (":" "/"). With save flag 0 the literals are not stored:
// "!99:99;0; " shows "21:30" and stores "2130".
#include <string>
#include <vector>

class TEditMask {
public:
    TEditMask() = default;
    explicit TEditMask(const std::string& mask);

    bool Empty() const { return positions_.empty(); }
    std::size_t Length() const { return positions_.size(); }
    bool IsSlot(std::size_t pos) const { return !positions_.at(pos).literal; }
    char32_t Blank() const { return blank_; }
    bool SaveLiterals() const { return saveLiterals_; }

    // The character as the slot keeps it (case converted), or 0 when the slot refuses it.
    char32_t Accept(std::size_t pos, char32_t c) const;
    // The first slot at or after pos (Length() when none), the last one before pos (-1).
    std::size_t NextSlot(std::size_t pos) const;
    long PrevSlot(std::size_t pos) const;

    // Edit characters (one per position: literals and blanks included) for a stored value.
    std::u32string FromStored(const std::string& stored) const;
    // The stored value of edit characters.
    std::string ToStored(const std::u32string& chars) const;
    // Every required slot holds a character (an all-blank text counts as complete).
    bool Complete(const std::u32string& chars) const;
    std::u32string BlankChars() const;

private:
    struct Position {
        bool literal = true;
        char32_t ch = 0;  // the literal, or the slot's class (L l A a 0 9 # C c)
        int caseMode = 0; // 0 none, 1 upper, 2 lower
    };
    std::vector<Position> positions_;
    bool saveLiterals_ = true;
    bool dropLeadingBlanks_ = false;
    char32_t blank_ = U'_';
};
