// The envelope of a call, {"method", "params"}, and the variants in its params, as the
// server decodes them: refused with RequestError or EPacketError, or decoded into values that
// write back without error. The method name's excerpt (what the log and a 404 echo) is valid
// UTF-8 whatever the name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <simdjson.h>

#include "appserver/log_text.h"
#include "appserver/request_bodies.h"
#include "platform/data/exceptions.h"
#include "platform/data/json_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static simdjson::dom::parser parser;
    std::string_view body(reinterpret_cast<const char*>(data), size);
    std::string excerpt = appserver::Excerpt(body);
    if (!simdjson::validate_utf8(excerpt.data(), excerpt.size()))
        std::abort();
    try {
        appserver::CallEnvelope envelope = appserver::DecodeEnvelope(parser, body);
        std::string name = appserver::Excerpt(envelope.method);
        if (!simdjson::validate_utf8(name.data(), name.size()))
            std::abort();
        for (simdjson::dom::element param : envelope.params) {
            Variant value = VariantFromJson(param);
            std::string written = WriteVariant(value);
            if (WriteVariant(ReadVariant(written)) != written)
                std::abort();
        }
    } catch (const appserver::RequestError&) {
    } catch (const EPacketError&) {
    }
    return 0;
}
