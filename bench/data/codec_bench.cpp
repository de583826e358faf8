// Packet codec: our simdjson reader and streaming writer against nlohmann-json doing the same
// job (JSON text <-> DataPacket), on a day's services of a plan (51 fields).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "bench/data/serv_plano_fixture.h"
#include "platform/data/exceptions.h"
#include "platform/data/json_codec.h"

namespace {
using nlohmann::json;

// DataPacket -> nlohmann document -> text, the same wire form as WritePacket.
json CellToJson(const Variant& v, const FieldDef& f) {
    // Null is settled before the kind is looked at, so the switch sees only cells that hold a
    // value.
    if (v.IsNull())
        return nullptr;
    switch (f.kind) {
    case FieldKind::Text:
        return v.AsString();
    case FieldKind::Number:
        return v.AsDouble();
    case FieldKind::Integer:
    case FieldKind::SmallInt:
        return v.AsInteger();
    case FieldKind::DateTime:
        return DateTimeToIso(v.AsDateTime());
    case FieldKind::Boolean:
        return v.AsBool();
    }
    // The switch has no default: a kind it does not list comes out as null.
    return nullptr;
}

// Builds the whole document as a tree and turns it into text once at the end, so the measured time
// includes making every node. Each value is paired with the field at its index, so a row must not
// be wider than p.fields.
std::string NlohmannWrite(const DataPacket& p) {
    json fields = json::array();
    for (const FieldDef& f : p.fields) {
        json def = {{"name", f.name}, {"kind", FieldKindName(f.kind)}};
        // Only text fields carry a size. NlohmannRead leaves the size of the others at its
        // default.
        if (f.kind == FieldKind::Text)
            def["size"] = f.size;
        // Moving hands the finished node over; a deep copy here would add to the measured time.
        fields.push_back(std::move(def));
    }
    json rows = json::array();
    for (const PacketRow& row : p.rows) {
        json cells = json::array();
        for (std::size_t i = 0; i < row.values.size(); ++i)
            cells.push_back(CellToJson(row.values[i], p.fields[i]));
        rows.push_back(std::move(cells));
    }
    // nlohmann makes an object, not an array, of a braced list whose items are all pairs starting
    // with a string.
    json doc = {{"fields", std::move(fields)}, {"rows", std::move(rows)}};
    return doc.dump();
}

// Text -> nlohmann document -> DataPacket, with the checks the codec makes on every cell.
Variant CellFromJson(const json& j, const FieldDef& f) {
    if (j.is_null())
        return {};
    switch (f.kind) {
    case FieldKind::Text: {
        std::string text = j.get<std::string>();
        // Measured in characters, while text.size() would count bytes: "CAFÉ" has 4 characters in
        // 5 bytes. A field of size 0 takes only empty text here.
        if (Utf8Length(text) > static_cast<std::size_t>(f.size))
            throw EPacketError("text over size in " + f.name);
        return Variant(std::move(text));
    }
    case FieldKind::Number:
        // Whole numbers pass too: 100 is as good as 100.0 for a Number field.
        if (!j.is_number())
            throw EPacketError("not a number in " + f.name);
        return Variant(j.get<double>());
    case FieldKind::Integer:
    case FieldKind::SmallInt:
        // Stricter than the Number case: 3.0 is parsed as a floating value and refused, even
        // though it is whole.
        if (!j.is_number_integer())
            throw EPacketError("not an integer in " + f.name);
        return Variant(static_cast<long long>(j.get<std::int64_t>()));
    case FieldKind::DateTime:
        return Variant::FromDateTime(IsoToDateTime(j.get<std::string>()));
    case FieldKind::Boolean:
        // Needs no check of its own, since get<bool> throws for anything but true or false.
        return Variant(j.get<bool>());
    }
    return {};
}

// Reads the fields first, because each cell is decoded by the kind and size of the field at its
// index. A missing key makes at() throw, and so does malformed text in parse.
DataPacket NlohmannRead(const std::string& text) {
    const json doc = json::parse(text);
    DataPacket p;
    for (const json& f : doc.at("fields")) {
        FieldDef def;
        def.name = f.at("name").get<std::string>();
        // The kind is written straight into def.kind; the return value only says whether the name
        // was known.
        if (!FieldKindFromName(f.at("kind").get<std::string>(), def.kind))
            throw EPacketError("unknown kind");
        if (f.contains("size"))
            def.size = f["size"].get<int>();
        p.fields.push_back(std::move(def));
    }
    const json& rows = doc.at("rows");
    p.rows.reserve(rows.size());
    for (const json& row : rows) {
        // Must come before the cell loop, which indexes p.fields by the row's own width.
        if (row.size() != p.fields.size())
            throw EPacketError("wrong row width");
        PacketRow& out = p.rows.emplace_back();
        out.values.reserve(row.size());
        for (std::size_t i = 0; i < row.size(); ++i)
            out.values.push_back(CellFromJson(row[i], p.fields[i]));
    }
    return p;
}

// Built on the first call and then shared. Each benchmark reaches it before its timed loop, so
// making the rows is never part of a measurement.
const DataPacket& Packet() {
    static const DataPacket packet = ServPlanoPacket(1000);
    return packet;
}

// All three parse benchmarks read this one text, which makes their bytes per second comparable.
const std::string& PacketText() {
    static const std::string text = WritePacket(Packet());
    return text;
}

void BM_ParsePacket_Codec(benchmark::State& state) {
    const std::string& text = PacketText();
    for (auto _ : state) {
        DataPacket p = ReadPacket(text);
        // Without this the compiler could treat the packet as unused and drop work that is to be
        // measured.
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["rows"] = static_cast<double>(Packet().rows.size());
}

// simdjson's own parse of the same text into its document, nothing built from it: the floor
// of our parse (the parser and the padded copy kept from call to call, as the codec keeps them).
void BM_ParsePacket_SimdjsonOnly(benchmark::State& state) {
    // simdjson may read past the end of its input, hence the padded copy made before timing
    // starts.
    const std::string& text = PacketText();
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    for (auto _ : state) {
        simdjson::dom::element root;
        // get returns an error code, so a true condition means failure. The root refers to memory
        // owned by the parser and is valid only until the next parse.
        if (parser.parse(padded).get(root))
            state.SkipWithError("simdjson refused the text");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_ParsePacket_Nlohmann(benchmark::State& state) {
    const std::string& text = PacketText();
    // Checked once before the timing, so that a reader that loses or alters cells cannot pass for
    // a fast one. After SkipWithError the loop below does not run.
    if (!(NlohmannRead(text) == Packet()))
        state.SkipWithError("nlohmann read differs");
    for (auto _ : state) {
        DataPacket p = NlohmannRead(text);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_WritePacket_Codec(benchmark::State& state) {
    const DataPacket& packet = Packet();
    // Every pass writes the same packet, so the length of the last text stands for all of them.
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = WritePacket(packet);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_WritePacket_Nlohmann(benchmark::State& state) {
    const DataPacket& packet = Packet();
    // Reading back with the codec's own ReadPacket shows that both writers produce the same wire
    // form. Packets are compared, not texts, so a different key order does no harm.
    if (!(ReadPacket(NlohmannWrite(packet)) == packet))
        state.SkipWithError("nlohmann text does not read back");
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = NlohmannWrite(packet);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
} // namespace

BENCHMARK(BM_ParsePacket_Codec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePacket_SimdjsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePacket_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePacket_Codec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePacket_Nlohmann)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
