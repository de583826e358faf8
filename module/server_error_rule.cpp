#include "module/server_error_rule.h"

#include <algorithm>
#include <cctype>

#include "module/host/dialogs.h"
#include "module/host/messages.h"
#include "module/server/net_connection.h"
#include "platform/data/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_errors.h"

namespace {

// Byte offsets of the code points of a UTF-8 text, plus its end. A byte that does not start a
// well-formed sequence counts as one character of its own.
std::vector<std::size_t> CharStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < text.size()) {
        starts.push_back(i);
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        if (i + length > text.size())
            length = 1;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                length = 1;
                break;
            }
        }
        i += length;
    }
    starts.push_back(text.size());
    return starts;
}

// A text seen as characters: finds and copies count code points.
class TChars {
public:
    explicit TChars(const std::string& text) : text_(text), starts_(CharStarts(text)) {}
    std::size_t Count() const { return starts_.size() - 1; }

    // The index of the first character equal to `needle` (one code point), or npos.
    std::size_t Find(const std::string& needle) const {
        for (std::size_t c = 0; c < Count(); ++c) {
            if (text_.compare(starts_[c], starts_[c + 1] - starts_[c], needle) == 0)
                return c;
        }
        return std::string::npos;
    }
    // Up to `count` characters from character `from` (fewer when the text ends).
    std::string Copy(std::size_t from, std::size_t count) const {
        from = std::min(from, Count());
        const std::size_t to = std::min(Count(), from + count);
        return text_.substr(starts_[from], starts_[to] - starts_[from]);
    }

private:
    const std::string& text_;
    std::vector<std::size_t> starts_;
};

std::string Trim(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// "ORA-" followed by a digit: the database's own error numbers.
bool IsDatabaseError(const std::string& text) {
    for (std::size_t at = text.find("ORA-"); at != std::string::npos;
         at = text.find("ORA-", at + 1)) {
        if (at + 4 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 4])))
            return true;
    }
    return false;
}

// The `width` characters ending right before the first "*", trimmed. Without a "*" there is no
// value; a "*" nearer the start gives what lies before it.
std::string ValueBeforeStar(const TChars& chars, std::size_t width) {
    const std::size_t star = chars.Find("*");
    if (star == std::string::npos)
        return {};
    const std::size_t from = star > width ? star - width : 0;
    return Trim(chars.Copy(from, star - from));
}

// The catalog text with its first "%s" (or "%S") replaced by the value.
std::string Fill(const std::string& text, const std::string& value) {
    const std::size_t lower = text.find("%s"), upper = text.find("%S");
    const std::size_t at = std::min(lower, upper);
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + value + text.substr(at + 2);
}

bool IsBareKey(const std::string& text, const std::vector<std::string>& keys) {
    return std::find(keys.begin(), keys.end(), text) != keys.end();
}

TServerErrorOutcome Shown(const TMessages& catalog, std::string key, std::string value) {
    TServerErrorOutcome outcome;
    outcome.passes = false;
    outcome.message = Fill(catalog.Msg(key), value);
    outcome.key = std::move(key);
    outcome.value = std::move(value);
    return outcome;
}

constexpr const char* invertedQuestionMark = "\xC2\xBF"; // U+00BF

} // namespace

TServerErrorOutcome DecodeServerError(const std::string& text, const TMessages& catalog,
                                      const std::vector<std::string>& bareKeys, bool withBareKeys) {
    if (withBareKeys && IsBareKey(text, bareKeys))
        return Shown(catalog, text, {});
    if (IsDatabaseError(text))
        return {};
    const TChars chars(text);
    std::string key, value;
    if (const std::size_t mark = chars.Find(invertedQuestionMark); mark != std::string::npos) {
        key = chars.Copy(mark + 1, 10);
        value = ValueBeforeStar(chars, 20);
    } else {
        const std::size_t hash = chars.Find("#");
        key = chars.Copy(hash == std::string::npos ? 0 : hash + 1, 10);
        value = ValueBeforeStar(chars, 5);
    }
    if (!catalog.Has(key))
        return {}; // a plain text of the server or the database reads as itself
    return Shown(catalog, std::move(key), std::move(value));
}

void ApplyServerErrorRule(std::exception_ptr error, const TServerErrorCall& call) {
    if (!call.catalog)
        throw EInvalidOperation("The server error rule needs the screen's catalog");
    if (call.hideBusy)
        call.hideBusy();
    if (call.undo)
        call.undo();

    std::string text;
    bool decodable = true;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        decodable = false; // already shown, or ended on purpose
    } catch (const ENetError&) {
        decodable = false; // unreachable server or broken answer: its own text is the message
    } catch (const EHeadlessScriptError&) {
        decodable = false; // a test's script ran out: it fails the test as it is
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        decodable = false;
    }

    const bool early = call.bareKeyTest == TBareKeyTest::BeforeRepaint;
    if (decodable && early && IsBareKey(text, call.bareKeys))
        MensErro(call.catalog->Msg(text));
    if (call.repaint)
        call.repaint();
    else
        Application->ProcessMessages();
    if (decodable) {
        TServerErrorOutcome outcome = DecodeServerError(text, *call.catalog, call.bareKeys, !early);
        if (!outcome.passes)
            MensErro(outcome.message);
    }
    std::rethrow_exception(error);
}
