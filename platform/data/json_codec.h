#pragma once
// The JSON form of variants, data packets and deltas, shared by the client and the server.
// The grammar is at the top of json_codec.cpp.
//
// Readers raise EPacketError, naming the row and field at fault, for anything off the format:
// malformed JSON, an unknown field kind, a text field without a size, a row of the wrong width,
// a value of the wrong type for its field, a text over its field's size, a bad date, a delta
// row with an unknown operation or without the values it needs. Nothing half-built escapes.
// Writers raise EPacketError for what could not be read back: NaN or infinite numbers, values
// that do not fit their field, rows that do not match the packet's kind.
#include <string>
#include <string_view>

#include <simdjson.h>

#include "platform/data/data_packet.h"
#include "platform/data/json_writer.h"
#include "platform/data/variant.h"

std::string WritePacket(const DataPacket& packet);
void WritePacket(JsonWriter& writer, const DataPacket& packet);
DataPacket ReadPacket(std::string_view json);

std::string WriteVariant(const Variant& value);
void WriteVariant(JsonWriter& writer, const Variant& value);
Variant ReadVariant(std::string_view json);

// For envelopes parsed by the caller's own parser ({"method":..,"params":[..]}). The element
// must stay valid during the call; the result copies what it needs.
Variant VariantFromJson(simdjson::dom::element element);
DataPacket PacketFromJson(simdjson::dom::element element);
