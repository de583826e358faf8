/*
 * Reads and writes the current row's value through the data set and turns it into text. Getters
 * ask the data set each time; setters check that the field is writable, convert the input and hand
 * the result to WriteValue. FormatValue picks the display or edit format and sends numbers to
 * FormatFloat. That chooses a pattern section, measures its places with Analyse, gets rounded
 * digits from DecimalDigits and merges them with the literals.
 */
#include "platform/data/field.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/data/dataset.h"
#include "platform/data/dataset_values.h"
#include "platform/data/datetime.h"
#include "platform/data/exceptions.h"

TField::TField(TClientDataSet& dataSet, FieldDef def, int index)
    : dataSet_(&dataSet), def_(std::move(def)), index_(index) {}

std::string TField::DisplayLabel() const {
    return displayLabel_.empty() ? def_.name : displayLabel_;
}

int TField::DisplayWidth() const {
    // A width set on the field wins; otherwise it follows the kind, with 20 for a text of no
    // declared size.
    if (displayWidth_ > 0)
        return displayWidth_;
    switch (def_.kind) {
    case FieldKind::Text:
        return def_.size > 0 ? def_.size : 20;
    case FieldKind::SmallInt:
        return 6;
    case FieldKind::Boolean:
        return 5;
    default:
        return 10;
    }
}

Variant TField::AsVariant() const {
    return dataSet_->CurrentValue(index_);
}
std::string TField::AsString() const {
    return dataSet_->CurrentValue(index_).AsString();
}
double TField::AsFloat() const {
    return dataSet_->CurrentValue(index_).AsDouble();
}
int TField::AsInteger() const {
    return static_cast<int>(dataSet_->CurrentValue(index_).AsInteger());
}
TDateTime TField::AsDateTime() const {
    return dataSet_->CurrentValue(index_).AsDateTime();
}
bool TField::AsBoolean() const {
    return dataSet_->CurrentValue(index_).AsBool();
}

namespace {
bool IsNumericKind(FieldKind kind) {
    return kind == FieldKind::Number || kind == FieldKind::Integer || kind == FieldKind::SmallInt;
}

// The literal text a number format shows before its first digit and after its last, so that a
// text typed in that form ("1:3", "50%") reads back.
bool FormatLiterals(const std::string& format, std::string& prefix, std::string& suffix) {
    // Literals before the first digit place gather in before, later ones in after. "1:0" gives the
    // prefix "1:", and "0%" the suffix "%".
    std::string before, after;
    bool seenDigit = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // Only the first section counts. A semicolon inside quotes does not get here, since the
        // quote branch jumps to the closing quote.
        if (c == ';')
            break;
        std::string literal;
        if (c == '"' || c == '\'') {
            std::size_t close = format.find(c, i + 1);
            if (close == std::string::npos)
                close = format.size();
            literal = format.substr(i + 1, close - i - 1);
            i = close;
        } else if (c == '0' || c == '#') {
            seenDigit = true;
            // Another digit place follows, so what was gathered stood between digits and is no
            // suffix: "0-0%" leaves only "%".
            after.clear();
            continue;
        } else if ((c == '.' || c == ',') && seenDigit) {
            after.clear();
            continue;
        } else {
            literal = std::string(1, c);
        }
        (seenDigit ? after : before) += literal;
    }
    prefix = before;
    suffix = after;
    return seenDigit && (!prefix.empty() || !suffix.empty());
}

bool StripLiterals(const std::string& format, const std::string& text, std::string& out) {
    std::string prefix, suffix;
    if (!FormatLiterals(format, prefix, suffix))
        return false;
    std::size_t start = text.find_first_not_of(' ');
    std::size_t stop = text.find_last_not_of(' ');
    if (start == std::string::npos)
        return false;
    std::string s = text.substr(start, stop - start + 1);
    bool stripped = false;
    // Prefix and suffix come off independently, and one of them is enough for success.
    if (!prefix.empty() && s.compare(0, prefix.size(), prefix) == 0) {
        s.erase(0, prefix.size());
        stripped = true;
    }
    // The size is tested again because removing the prefix may have left s shorter than the
    // suffix, and the subtraction would wrap.
    if (!suffix.empty() && s.size() >= suffix.size() &&
        s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0) {
        s.erase(s.size() - suffix.size());
        stripped = true;
    }
    out = s;
    return stripped;
}
} // namespace

void TField::SetAsVariant(const Variant& value) {
    // A throw here or in the conversion leaves the value unwritten.
    dataSet_->CheckWritable(*this);
    dataSet_->WriteValue(*this, ConvertForField(value, def_));
}

void TField::SetAsString(const std::string& value) {
    dataSet_->CheckWritable(*this);
    Variant parsed;
    try {
        // The text is tried as typed first; literals come off only when that fails. With the
        // format "1:0", "1:3" is refused as a number and then read as "3".
        parsed = ParseFieldText(value, def_);
    } catch (const EConvertError&) {
        // A number shown through a format with literals may come back in that form.
        std::string stripped;
        // The display format is tried only if the edit format removed nothing. When neither does,
        // the first error goes on unchanged.
        if (!IsNumericKind(def_.kind) || !(StripLiterals(editFormat_, value, stripped) ||
                                           StripLiterals(displayFormat_, value, stripped)))
            throw;
        try {
            parsed = ParseFieldText(stripped, def_);
        } catch (const EConvertError&) {
            ParseFieldText(value, def_); // raise naming the text as typed
            throw;
        }
    }
    // Kept outside the try, so a conversion error raised by the write is not taken for an
    // unreadable text.
    dataSet_->WriteValue(*this, parsed);
}

void TField::SetAsFloat(double value) {
    SetAsVariant(Variant(value));
}
void TField::SetAsInteger(int value) {
    SetAsVariant(Variant(value));
}
void TField::SetAsDateTime(TDateTime value) {
    // TDateTime is a plain double, so Variant(value) would make a number instead of a date-time.
    SetAsVariant(Variant::FromDateTime(value));
}
void TField::SetAsBoolean(bool value) {
    SetAsVariant(Variant(value));
}

// A null value skips the formats and starts as an empty text.
std::string TField::FormatValue(bool display) const {
    const Variant& value = dataSet_->CurrentValue(index_);
    std::string text;
    if (!value.IsNull()) {
        const std::string& format = display ? displayFormat_ : editFormat_;
        switch (def_.kind) {
        case FieldKind::Number:
        case FieldKind::Integer:
        case FieldKind::SmallInt:
            text = format.empty() ? value.AsString() : FormatFloat(format, value.AsDouble());
            break;
        case FieldKind::DateTime:
            text = format.empty() ? DateTimeToStr(value.AsDateTime())
                                  : FormatDateTime(format, value.AsDateTime());
            break;
        case FieldKind::Boolean: {
            // "Sim;Não": the texts for true and false.
            std::size_t semi = format.find(';');
            // Without a semicolon the format is ignored. Only the first one splits: "Yes;No;x"
            // gives "No;x" for false.
            if (semi == std::string::npos)
                text = value.AsBool() ? "True" : "False";
            else
                text = value.AsBool() ? format.substr(0, semi) : format.substr(semi + 1);
            break;
        }
        case FieldKind::Text:
            text = value.AsString();
            break;
        }
    }
    // Runs for null values too, and receives the flag that tells display text from edit text.
    if (OnGetText)
        OnGetText(const_cast<TField&>(*this), text, display);
    return text;
}

std::string TField::DisplayText() const {
    return FormatValue(true);
}
std::string TField::Text() const {
    return FormatValue(false);
}

// FormatFloat ------------------------------------------------------------------------------

namespace {
// Splits at semicolons outside quotes. The quotes stay in the sections because Analyse and the
// output loop read them again. There is at least one section, and empty ones are kept, so "0;;-"
// gives three.
std::vector<std::string> SplitSections(const std::string& pattern) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : pattern) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

struct NumberLayout {
    int intPlaces = 0; // digit places before the decimal point
    int minInt = 0;    // places from the first '0' to the point
    int minFrac = 0;   // places up to the last '0' after the point
    int maxFrac = 0;   // all places after the point
    bool thousands = false;
};

// "#,##0.0#" gives intPlaces 4, minInt 1, minFrac 1, maxFrac 2 and thousands set. Quoted text is
// skipped, so a 0 inside quotes is no digit place.
NumberLayout Analyse(const std::string& section) {
    NumberLayout layout;
    bool afterPoint = false;
    int firstZero = -1;
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (c == '"' || c == '\'') {
            std::size_t close = section.find(c, i + 1);
            i = close == std::string::npos ? section.size() : close;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++layout.maxFrac;
                if (c == '0')
                    layout.minFrac = layout.maxFrac;
            } else {
                if (c == '0' && firstZero < 0)
                    firstZero = layout.intPlaces;
                ++layout.intPlaces;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == ',' && !afterPoint) {
            layout.thousands = true;
        }
    }
    if (firstZero >= 0)
        layout.minInt = layout.intPlaces - firstZero;
    return layout;
}

// The decimal digits of |value| rounded half away from zero to `decimals` places, read from the
// shortest text that gives the value back (so 2.345 rounds to 2.35, as written).
void DecimalDigits(double value, int decimals, std::string& intDigits, std::string& fracDigits) {
    // Fixed notation of the largest doubles takes 309 digits, and tiny ones need a long run of
    // zeros after the point; both fit.
    char buffer[400];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    std::size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    // The first dropped digit settles it: 5 or more means at least half.
    bool roundUp = static_cast<int>(frac.size()) > decimals && frac[decimals] >= '5';
    if (static_cast<int>(frac.size()) > decimals)
        frac.resize(decimals);
    frac.append(decimals - frac.size(), '0');
    // The carry runs over the point by treating both parts as one number. 9.996 to two places is
    // "999", turns into "000", gets a leading 1 and splits into "10" and "00".
    if (roundUp) {
        std::string digits = whole + frac;
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
        whole = digits.substr(0, digits.size() - decimals);
        frac = digits.substr(digits.size() - decimals);
    }
    // A whole part of zero becomes empty, so "#.0" shows 0.5 as ".5"; a '0' place gets its zero
    // back through minInt.
    std::size_t firstNonZero = whole.find_first_not_of('0');
    intDigits = firstNonZero == std::string::npos ? std::string() : whole.substr(firstNonZero);
    fracDigits = frac;
}
} // namespace

std::string FormatFloat(const std::string& pattern, double value) {
    if (pattern.empty())
        return FloatToStr(value);
    // Infinity and NaN have no digits to lay out.
    if (!std::isfinite(value))
        return FloatToStr(value);
    std::vector<std::string> sections = SplitSections(pattern);
    std::string section = sections[0];
    bool negative = value < 0;
    bool signShown = true;
    // "0.00;(0.00)" shows -5 as "(5.00)". If the second section is empty, the first is used with a
    // minus sign.
    if (negative && sections.size() >= 2 && !sections[1].empty()) {
        section = sections[1];
        signShown = false; // the negative section writes its own sign
    }

    NumberLayout layout = Analyse(section);
    std::string intDigits, fracDigits;
    DecimalDigits(value, layout.maxFrac, intDigits, fracDigits);
    // Tested on the rounded digits, so 0.004 under "0.00" counts as zero and can take the third
    // section.
    bool isZero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;
    if (isZero && sections.size() >= 3 && !sections[2].empty()) {
        section = sections[2];
        // The zero section may have other places, so layout and digits are made again for it.
        layout = Analyse(section);
        DecimalDigits(0, layout.maxFrac, intDigits, fracDigits);
        signShown = false;
    }
    // Keeps -0.004 under "0.00" from showing as "-0.00".
    if (isZero)
        negative = false;

    if (static_cast<int>(intDigits.size()) < layout.minInt)
        intDigits.insert(std::size_t{0}, layout.minInt - intDigits.size(), '0');
    // Zeros beyond the last '0' place are optional: under "0.0#", 2.50 becomes 2.5 but 2.00 keeps
    // 2.0.
    while (static_cast<int>(fracDigits.size()) > layout.minFrac && fracDigits.back() == '0')
        fracDigits.pop_back();
    if (layout.thousands && intDigits.size() > 3) {
        // A separator before every group of three digits from the right.
        std::string grouped;
        grouped.reserve(intDigits.size() + intDigits.size() / 3);
        // The size of the leading group. 1234567 has head 1, so commas go before positions 1 and
        // 4: "1,234,567".
        const std::size_t head = intDigits.size() % 3;
        for (std::size_t i = 0; i < intDigits.size(); ++i) {
            if (i > 0 && i >= head && (i - head) % 3 == 0)
                grouped += ',';
            grouped += intDigits[i];
        }
        intDigits = std::move(grouped);
    }

    std::string out;
    // The sign goes before any literal: "$0" shows -5 as "-$5".
    if (negative && signShown)
        out += '-';
    const int places = layout.intPlaces;
    const int length = static_cast<int>(intDigits.size());
    int intPlace = 0, fracPlace = 0;
    bool afterPoint = false;
    // This loop must split the section just as Analyse does, in quotes, places and the first
    // point, or the digits would land on the wrong places.
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (c == '"' || c == '\'') {
            std::size_t close = section.find(c, i + 1);
            if (close == std::string::npos)
                close = section.size();
            out += section.substr(i + 1, close - i - 1);
            i = close;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                if (fracPlace < static_cast<int>(fracDigits.size()))
                    out += fracDigits[fracPlace];
                ++fracPlace;
            } else if (layout.thousands) {
                if (intPlace == 0)
                    out += intDigits; // grouped digits go out at once
                ++intPlace;
            } else {
                // Digits are right-aligned on the places; the first place takes any excess.
                int digit = length - places + intPlace;
                if (intPlace == 0 && digit > 0)
                    out += intDigits.substr(0, digit);
                if (digit >= 0)
                    out += intDigits[digit];
                ++intPlace;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            // The point is dropped with its last digit: "0.##" shows 5 as "5".
            if (!fracDigits.empty())
                out += '.';
        } else if (c == ',' && !afterPoint) {
            // thousands separators are placed with the digits
        } else {
            out += c;
        }
    }
    return out;
}
