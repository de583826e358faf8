#include "platform/data/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/data/exceptions.h"
#include "platform/data/json_text.h"

void JsonWriter::BeforeValue() {
    if (stack_.empty()) {
        if (!first_)
            throw std::logic_error("JsonWriter: a second value at the top level");
        first_ = false;
        return;
    }
    if (stack_.back() == Scope::Object) {
        if (!afterKey_)
            throw std::logic_error("JsonWriter: a value in an object without a key");
        afterKey_ = false;
        return;
    }
    if (!first_)
        out_->push_back(',');
    first_ = false;
}

void JsonWriter::Begin(Scope scope, char open) {
    BeforeValue();
    stack_.push_back(scope);
    first_ = true;
    out_->push_back(open);
}

void JsonWriter::End(Scope scope, char close) {
    if (stack_.empty() || stack_.back() != scope || afterKey_)
        throw std::logic_error("JsonWriter: unbalanced end of an object or array");
    stack_.pop_back();
    first_ = false;
    out_->push_back(close);
}

void JsonWriter::BeginObject() {
    Begin(Scope::Object, '{');
}
void JsonWriter::EndObject() {
    End(Scope::Object, '}');
}
void JsonWriter::BeginArray() {
    Begin(Scope::Array, '[');
}
void JsonWriter::EndArray() {
    End(Scope::Array, ']');
}

namespace {
// Bytes that JSON strings cannot carry as they are.
constexpr bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

using jsontext::PlainAscii8;
using jsontext::SequenceLength;

// Appends the text quoted and escaped, checking its UTF-8 on the way (one pass: texts are
// many and short). Returns false, with `out` as it was, for text that is not valid UTF-8.
bool AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const std::size_t start = out.size();
    out.push_back('"');
    std::size_t run = 0; // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < text.size()) {
        // Eight bytes at a time while they are plain ASCII (most of a packet's text).
        while (i + 8 <= text.size() && PlainAscii8(text.data() + i))
            i += 8;
        if (i >= text.size())
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = SequenceLength(text, i);
            if (n == 0) {
                out.resize(start);
                return false;
            }
            i += n;
            continue;
        }
        if (!NeedsEscape(c)) {
            ++i;
            continue;
        }
        out.append(text.data() + run, i - run);
        run = ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
    return true;
}
} // namespace

void JsonWriter::Key(std::string_view name) {
    if (stack_.empty() || stack_.back() != Scope::Object || afterKey_)
        throw std::logic_error("JsonWriter: a key outside an object or after another key");
    const std::size_t size = out_->size();
    if (!first_)
        out_->push_back(',');
    if (!AppendEscaped(*out_, name)) {
        out_->resize(size);
        throw EPacketError("The name of a JSON member is not valid UTF-8");
    }
    first_ = false;
    out_->push_back(':');
    afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
    const Mark mark = GetMark();
    BeforeValue();
    if (!AppendEscaped(*out_, text)) {
        Rewind(mark);
        throw EPacketError("A text of " + std::to_string(text.size()) +
                           " bytes is not valid UTF-8 and cannot be sent");
    }
}

void JsonWriter::Int(std::int64_t value) {
    BeforeValue();
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out_->append(buffer, end);
}

void JsonWriter::Double(double value) {
    if (!std::isfinite(value))
        throw EPacketError(std::string("The number ") +
                           (std::isnan(value) ? "NaN"
                            : value > 0       ? "+infinity"
                                              : "-infinity") +
                           " cannot be sent: JSON has no form for it");
    BeforeValue();
    char buffer[40];
    // Most numbers of a packet are small whole ones (quantities): below 100,000 no exponent
    // form is shorter than the digits, so the shortest form is the integer's digits, written
    // faster as an integer. (-0.0 keeps its sign through the general path.)
    if (value > -100000.0 && value < 100000.0) {
        const auto whole = static_cast<int>(value);
        if (static_cast<double>(whole) == value && (whole != 0 || !std::signbit(value))) {
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 2, whole);
            (void)ec;
            *end++ = '.';
            *end++ = '0';
            out_->append(buffer, end);
            return;
        }
    }
    if (char* end = jsontext::FourDecimals(value, buffer)) {
        out_->append(buffer, end);
        return;
    }
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 2, value);
    (void)ec;
    // The shortest form of a whole number has neither point nor exponent ("12", and
    // "123456789012345683968" for 1.2345678901234568e20): mark it as a double.
    bool marked = false;
    for (const char* p = buffer; p != end; ++p)
        if (*p == '.' || *p == 'e')
            marked = true;
    if (!marked) {
        *end++ = '.';
        *end++ = '0';
    }
    out_->append(buffer, end);
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_->append(value ? "true" : "false");
}

void JsonWriter::Null() {
    BeforeValue();
    out_->append("null");
}

void JsonWriter::Raw(std::string_view json) {
    BeforeValue();
    out_->append(json);
}

JsonWriter::Mark JsonWriter::GetMark() const {
    return Mark{out_->size(), stack_.size(), first_, afterKey_};
}

void JsonWriter::Rewind(const Mark& mark) {
    if (stack_.size() < mark.depth || out_->size() < mark.size)
        throw std::logic_error("JsonWriter: rewind past a closed container");
    out_->resize(mark.size);
    stack_.resize(mark.depth);
    first_ = mark.first;
    afterKey_ = mark.afterKey;
}
