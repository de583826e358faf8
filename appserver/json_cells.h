#pragma once
// The JSON of a packet's cells, written as JsonWriter writes them (the same escapes, the same
// number forms, the same refusals) but for a read's hot path: no nesting state to keep, and
// room made in the buffer once per cell rather than once per byte. The caller places the
// brackets and commas; the text goes into the answer through JsonWriter::Raw. The packet's
// rows as the plan reads write them straight from SQLite (sqlite_reader.cpp) and from
// PostgreSQL (pg_reader.cpp).
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/data_packet.h"

namespace appserver {

class JsonCells {
public:
    // Writes into `buffer` from its start; its memory is kept for the next use.
    explicit JsonCells(std::string& buffer) : buffer_(buffer) {}
    JsonCells(const JsonCells&) = delete;
    JsonCells& operator=(const JsonCells&) = delete;

    void Char(char c) { *Room(1) = c, ++size_; }
    // null, true, false, a bracket or a comma
    void Literal(std::string_view text) {
        std::memcpy(Room(text.size()), text.data(), text.size());
        size_ += text.size();
    }
    // A text, quoted and escaped; false (nothing written) when it is not valid UTF-8, which
    // JsonWriter::String refuses.
    bool String(std::string_view text);
    // JsonWriter::Double's form (12.0, 0.1, 1e+300); false (nothing written) for NaN and the
    // infinities, which JsonWriter::Double refuses.
    bool Double(double value);
    void Int(long long value);
    // The packet's opening as the packet writer writes it, up to the first row:
    // {"$packet":{"fields":[...],"rows":[ ; false (nothing written) for fields it would refuse
    // (a name empty, repeated or not UTF-8, a size below zero, a text of no size).
    bool PacketHead(const std::vector<FieldDef>& fields);

    // What was written so far.
    std::string_view Text() const { return {buffer_.data(), size_}; }

private:
    char* Room(std::size_t bytes) {
        if (size_ + bytes > buffer_.size())
            Grow(bytes);
        return buffer_.data() + size_;
    }
    void Grow(std::size_t bytes);
    std::string& buffer_;
    std::size_t size_ = 0;
};

// A date-time as SQLite keeps it ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or with ".fff"; 'T' for
// the blank too) as the packet writes it ("YYYY-MM-DDTHH:MM:SS", ".fff" when there are
// milliseconds) into `out` (at least 24 bytes); 0 for any other text or a day or time that
// does not exist, which the packet path then reads (and refuses) itself.
std::size_t IsoOfSqlText(std::string_view text, char* out);

} // namespace appserver
