// What a Variant can be made from: texts (a null text pointer too), every integer type, and no
// other pointer (one would otherwise become the boolean true).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/data/exceptions.h"
#include "platform/data/variant.h"

namespace {

// An unrelated class, since C++ converts a pointer to any object to bool by itself.
struct TSomeForm {};

// Constructibility also covers an explicit Variant(pointer), which the convertibility checks below
// leave out.
static_assert(!std::is_constructible_v<Variant, TSomeForm*>);
static_assert(!std::is_convertible_v<TSomeForm*, Variant>);
static_assert(!std::is_convertible_v<const void*, Variant>);
static_assert(!std::is_convertible_v<Variant*, Variant>);
static_assert(std::is_convertible_v<const char*, Variant>);
static_assert(std::is_convertible_v<char*, Variant>);
// On some platforms size_t and uint64_t are different types, so each needs a conversion that is
// not ambiguous.
static_assert(std::is_convertible_v<std::size_t, Variant>);
static_assert(std::is_convertible_v<std::uint64_t, Variant>);
static_assert(std::is_convertible_v<unsigned, Variant>);

TEST(Variant, TextsAndIntegersOfEveryTypeKeepTheirValue) {
    char buffer[] = "GOL";
    // A typed pointer variable, because a bare nullptr has a type of its own and could choose
    // another constructor.
    const char* none = nullptr;
    struct Case {
        const char* what;
        Variant value;
        VarType type;
        const char* text;
    } cases[] = {
        {"text", "Vôo", VarType::Text, "Vôo"},
        {"mutable text", buffer, VarType::Text, "GOL"},
        {"null text pointer", none, VarType::Null, ""},
        {"unsigned", 4000000000u, VarType::Integer, "4000000000"},
        {"size", std::size_t{7}, VarType::Integer, "7"},
        {"largest unsigned that fits",
         static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), VarType::Integer,
         "9223372036854775807"},
        {"bool", true, VarType::Bool, "True"},
    };
    for (const Case& c : cases) {
        // The type is checked apart from the text because Null also reads as "", which alone would
        // not tell it from an empty text.
        EXPECT_EQ(c.value.Type(), c.type) << c.what;
        EXPECT_EQ(c.value.AsString(), c.text) << c.what;
    }
}

TEST(Variant, AnUnsignedBeyondTheLargestIntegerIsRefusedNamingIt) {
    try {
        // The value is 2^64 - 1, above the signed limit of 2^63 - 1; kept as the same 64 bits it
        // would read as -1. The next line is reached only when nothing was thrown.
        Variant v(std::numeric_limits<std::uint64_t>::max());
        ADD_FAILURE() << v.DebugString();
    } catch (const EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("18446744073709551615"), std::string::npos)
            << e.what();
    }
}

} // namespace
