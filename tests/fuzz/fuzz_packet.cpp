// A data packet as a client sends it: refused with EPacketError, or read into a packet that
// writes back, and whose written form reads back to the same written form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/data/exceptions.h"
#include "platform/data/json_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view json(reinterpret_cast<const char*>(data), size);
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
