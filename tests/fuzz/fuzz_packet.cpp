// A data packet as a client sends it: refused with EPacketError, or read into a packet that
// writes back, and whose written form reads back to the same written form. ReadPacket reads
// the text in one pass without simdjson's document; whatever the text, it reads what
// PacketFromJson reads from the document (the same written form) or refuses it as it does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "platform/data/exceptions.h"
#include "platform/data/json_codec.h"

namespace {
// The written form of the packet read, or "!" and the refusal.
template <typename Read> std::string Outcome(Read read) {
    try {
        return WritePacket(read());
    } catch (const EPacketError& e) {
        return std::string("!") + e.what();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view json(reinterpret_cast<const char*>(data), size);
    const std::string read = Outcome([&] { return ReadPacket(json); });

    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const std::string fromDocument = parser.parse(json.data(), json.size()).get(root)
                                         ? std::string("!Malformed JSON")
                                         : Outcome([&] { return PacketFromJson(root); });
    if (fromDocument == "!Malformed JSON" ? read.rfind(fromDocument, 0) != 0 : read != fromDocument)
        std::abort();

    if (read.empty() || read[0] == '!')
        return 0;
    if (WritePacket(ReadPacket(read)) != read)
        std::abort();
    return 0;
}
