// The server's coded refusals read back by the screen's rule: every message key of the main
// screen's catalog, with values shorter and longer than their width and with accents.
#include <gtest/gtest.h>

#include <string>

#include "appserver/error_forms.h"
#include "module/host/messages.h"
#include "module/server_error_rule.h"

namespace {

// Each key has exactly ten characters, the length both forms require; the last test shows that
// other lengths throw.
const char* const screenKeys[] = {
    "Eser_N_inf", "Eser_N_Cad", "Eser_SerPa", "Eser_Loadn", "Eser_V_zer",
    "Evoo_Ciclo", "Voo_Ja_Can", "Evoo_AgDel", "Man_N_Perm", "Quan_Super",
    "Com_N_Exit", "Re_Pla_voo", "EVoo_valta", "Eser_Preco", "Evoo_Inter",
    "Eser_Prepr", "Eser_PreDa", "Eser_IndFi", "Eser_CAdRe", "Eser_Prpax",
};

struct Value {
    const char* sent;
    const char* inHashForm;     // what the screen reads back from a "#" form
    const char* inInvertedForm; // and from a "¿" form
};

// The "#" form keeps five characters and the "¿" form twenty, counted as characters and not bytes:
// "Açaí" survives whole, and of "Transportes Aéreos Çá" only the 21st character is lost. Blanks
// around the value are dropped after the cut, so "  S002" gives "S00" in the first form. An
// asterisk comes back as a blank in both, an inverted question mark only in the "#" form.
const Value values[] = {
    {"", "", ""},
    {"S1", "S1", "S1"},
    {"S0001", "S0001", "S0001"},
    {"S000123", "S0001", "S000123"},
    {"Açaí", "Açaí", "Açaí"},
    {"Gol Linhas Aéreas", "Gol L", "Gol Linhas Aéreas"},
    {"Transportes Aéreos Çá", "Trans", "Transportes Aéreos Ç"},
    {"AURORA", "AUROR", "AURORA"},
    {"  S002", "S00", "S002"},
    {"A*B", "A B", "A B"},
    {"x\xC2\xBFy", "x y", "x\xC2\xBFy"},
};

std::string Filled(const TMessages& catalog, const std::string& key, const std::string& value) {
    std::string text = catalog.Msg(key);
    // npos is the largest value of its type, so min picks the marker that is present, and gives
    // npos only when the text has neither.
    std::size_t at = std::min(text.find("%s"), text.find("%S"));
    return at == std::string::npos ? text : text.replace(at, 2, value);
}

// Builds each key and value in both forms with the server's functions and decodes them with the
// screen's rule, so a change of layout on one side alone fails here.
TEST(ErrorFormsTest, TheScreenDecodesWhatTheServerBuilds) {
    TMessages catalog(nullptr, "msgPadrao");
    catalog.SetCatalog("msgPadrao");
    for (const char* key : screenKeys) {
        ASSERT_TRUE(catalog.Has(key)) << key;
        for (const Value& v : values) {
            struct Form {
                std::string text, expected;
            };
            const Form forms[] = {{appserver::HashForm(key, v.sent), v.inHashForm},
                                  {appserver::InvertedForm(key, v.sent), v.inInvertedForm}};
            for (const Form& f : forms) {
                const TServerErrorOutcome seen = DecodeServerError(f.text, catalog, {});
                EXPECT_FALSE(seen.passes) << f.text;
                EXPECT_EQ(seen.key, key) << f.text;
                EXPECT_EQ(seen.value, f.expected) << f.text;
                EXPECT_EQ(seen.message, Filled(catalog, key, f.expected)) << f.text;
            }
        }
    }
}

// "Eser_N_ïn" has nine characters but ten bytes in UTF-8, so a byte count alone would let it
// through. "Eser_N_in*" has ten and is refused for its asterisk.
TEST(ErrorFormsTest, AKeyOfAnyOtherLengthIsAProgrammingError) {
    for (const char* key : {"Sen_Inv", "erro_delivery", "Eser_N_in*", "Eser_N_ïn"})
        EXPECT_THROW(appserver::HashForm(key, "S001"), std::logic_error) << key;
}

} // namespace
