#pragma once
// JsonWriter: writes JSON straight into a string, with no document in between. Used for data
// packets and variants (json_codec.h) and for the envelopes of server calls and answers.
//
//   JsonWriter w;
//   w.BeginObject(); w.Key("method"); w.String("GetDados"); w.Key("params"); w.BeginArray();
//   ... w.EndArray(); w.EndObject();
//   send(w.Str());
//
// Commas and colons are placed by the writer. Misuse (a value in an object without a key, an
// unbalanced End) raises std::logic_error: that is a bug of the caller, not bad input.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
public:
    JsonWriter() : out_(&own_) {}
    // Appends to `target`, which must outlive the writer.
    explicit JsonWriter(std::string& target) : out_(&target) {}
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void BeginObject();
    void EndObject();
    void Key(std::string_view name);
    void BeginArray();
    void EndArray();

    // Escaped as JSON wants: quote, backslash and control characters; other bytes (UTF-8) go
    // through as they are. Raises EPacketError for text that is not valid UTF-8, which no
    // reader would take.
    void String(std::string_view text);
    void Int(std::int64_t value);
    // Shortest text that reads back to the same double, always with a '.' or an exponent so
    // that a reader tells it from an integer (12.0, 0.1, 1e+300). Raises EPacketError for NaN
    // and infinities, which JSON cannot carry.
    void Double(double value);
    void Bool(bool value);
    void Null();
    // A value already written as JSON text by a writer of its own (rows straight from a query),
    // placed as the next value as it stands: the caller answers for its being one valid value.
    void Raw(std::string_view json);

    // A point to come back to: Rewind drops everything written since Mark, so a caller can
    // abandon a value that failed half-way and write something else in its place.
    // Valid while the containers open at Mark stay open.
    struct Mark {
        std::size_t size;
        std::size_t depth;
        bool first;
        bool afterKey;
    };
    Mark GetMark() const;
    void Rewind(const Mark& mark);

    // True when one complete value has been written and every container is closed.
    bool Complete() const { return stack_.empty() && !first_; }
    const std::string& Str() const { return *out_; }
    std::string Take() { return std::move(*out_); }
    void Reserve(std::size_t bytes) { out_->reserve(bytes); }

private:
    enum class Scope : char { Object, Array };
    void BeforeValue();
    void Begin(Scope scope, char open);
    void End(Scope scope, char close);

    std::string own_;
    std::string* out_;
    std::vector<Scope> stack_;
    bool first_ = true;     // nothing yet in the innermost container (or at the top)
    bool afterKey_ = false; // a key was written and waits for its value
};
