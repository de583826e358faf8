// The rows of a delta: the input is the "rows" member of a delta over one field of every
// kind, so that the fuzzer spends its time on row operations and cells. Refused with
// EPacketError, or read into a delta that writes back and reads back to the same form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/data/exceptions.h"
#include "platform/data/json_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string head =
        R"({"fields":[{"name":"CDCIA","kind":"text","size":4},{"name":"QT","kind":"number"},)"
        R"({"name":"NR","kind":"integer"},{"name":"SQ","kind":"smallint"},)"
        R"({"name":"DT","kind":"datetime"},{"name":"OK","kind":"boolean"}],"delta":true,"rows":)";
    std::string json = head;
    json.append(reinterpret_cast<const char*>(data), size);
    json += '}';
    std::string written;
    try {
        written = WritePacket(ReadPacket(json));
    } catch (const EPacketError&) {
        return 0;
    }
    if (WritePacket(ReadPacket(written)) != written)
        std::abort();
    return 0;
}
