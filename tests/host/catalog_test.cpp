/*
 * Checks how catalog text made of key|text lines is parsed, joined from several parts and looked
 * up, and how the message component serves it. One sample text feeds both the parser test and the
 * message test. Refusals are tested through the exception text, because that is what leads to the
 * bad file and line.
 */
#include <gtest/gtest.h>

#include "module/host/catalog.h"
#include "module/host/messages.h"
#include "platform/data/exceptions.h"

namespace {

// The sample mixes a Windows line ending, a blank line, a second bar and a text with a leading
// blank, which the first test checks one by one.
const char* const kTestCatalog = "cia|Companhia(s)|Não há companhia cadastrada.\r\n"
                                 "\n"
                                 "hr_inv| não é uma hora válida.\n"
                                 "Com_N_Exit|Companhia '%s' não existente.\n"
                                 "Ca|Ca\n";

TEST(Catalog, TheTextIsEverythingAfterTheFirstBarAndKeysIgnoreCase) {
    TCatalog catalog = TCatalog::Parse("teste", kTestCatalog);
    // Five lines give four entries: the blank one is skipped and is no error.
    EXPECT_EQ(catalog.Count(), 4);
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {{"cia", "Companhia(s)|Não há companhia cadastrada."},
                 {"CIA", "Companhia(s)|Não há companhia cadastrada."},
                 {"HR_INV", " não é uma hora válida."}, // the leading blank is part of it
                 {"ca", "Ca"}};
    for (const Case& c : cases) {
        ASSERT_NE(catalog.Find(c.key), nullptr) << c.key;
        EXPECT_EQ(*catalog.Find(c.key), c.text) << c.key;
    }
    EXPECT_EQ(catalog.Find("canc"), nullptr);
}

TEST(Catalog, MalformedFilesAreRefusedNamingTheLine) {
    // The second case clashes only because keys ignore case, so A repeats a. The third has a bar
    // but nothing before it, and an empty key is refused.
    struct Case {
        const char* text;
        const char* fragment;
    } cases[] = {
        {"a|1\nsem barra\n", "line 2"}, {"a|1\nA|2\n", "given twice"}, {"|texto\n", "line 1"}};
    for (const Case& c : cases) {
        try {
            // The call has to throw; going on to the next statement is the failure.
            TCatalog::Parse("ruim", c.text);
            ADD_FAILURE() << c.text;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

TEST(Catalog, EmbeddedCatalogsAreFoundByFileNameAndAllParse) {
    std::vector<std::string> names = EmbeddedCatalogNames();
    ASSERT_FALSE(names.empty());
    // Parsing each embedded catalog here makes a malformed one fail in this test and not first on
    // a screen.
    for (const std::string& name : names)
        EXPECT_NO_THROW(EmbeddedCatalog(name)) << name;
    EXPECT_EQ(*EmbeddedCatalog("MensagensPadroes").Find("btnNao"), "Não");
    EXPECT_THROW(EmbeddedCatalog("naoExiste"), Exception);
}

TEST(Catalog, PartsOfOneCatalogAreReadAsOneAndAKeyInTwoPartsNamesBoth) {
    TCatalog catalog = TCatalog::Combine(
        "msgTeste", {{"plan/msgTeste.msg", "Cia_Deve|Companhia deve ser informada.\n"},
                     {"services/msgTeste.msg", "serv|Serviço(s)\n"}});
    EXPECT_EQ(catalog.Count(), 2);
    EXPECT_EQ(*catalog.Find("cia_deve"), "Companhia deve ser informada.");
    EXPECT_EQ(*catalog.Find("SERV"), "Serviço(s)");
    // The first case reports the key as the later part spells it, A and not a. In the second, the
    // line number counts within the part: the bad line is 2 of the flight part, though it would be
    // the third of the joined text.
    struct Case {
        std::vector<TCatalog::TPart> parts;
        const char* error;
    } cases[] = {
        {{{"plan/msgTeste.msg", "a|1\n"}, {"flight/msgTeste.msg", "b|2\nA|3\n"}},
         "Catalog 'msgTeste': the key 'A' is given in both plan/msgTeste.msg and "
         "flight/msgTeste.msg"},
        {{{"plan/msgTeste.msg", "a|1\n"}, {"flight/msgTeste.msg", "b|2\nsem barra\n"}},
         "Catalog 'msgTeste (flight/msgTeste.msg)', line 2: expected key|text"},
    };
    for (const Case& c : cases) {
        try {
            TCatalog::Combine("msgTeste", c.parts);
            ADD_FAILURE() << c.error;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST(Messages, MsgReadsTheComponentsCatalogAndFormatsPlaceholders) {
    TMessages msg(nullptr, "msgPadrao");
    msg.LoadFromText(kTestCatalog);
    EXPECT_EQ(msg.Msg("Cia"), "Companhia(s)|Não há companhia cadastrada.");
    EXPECT_EQ(msg.MsgFmt("Com_N_Exit", {"XYZ"}), "Companhia 'XYZ' não existente.");
    // An unknown key gives an empty text and no exception, so Has is the way to tell a missing
    // key.
    EXPECT_EQ(msg.Msg("inexistente"), "");
    EXPECT_FALSE(msg.Has("inexistente"));
    // The values fill the %s marks in order, and a doubled percent sign comes out as a single one.
    EXPECT_EQ(FormatMsg("de '%s' em '%s' (100%%)", {"Ate015", "/rel"}),
              "de 'Ate015' em '/rel' (100%)");
    TMessages standard(nullptr, "msgMensagensPadroes");
    standard.SetCatalog("MensagensPadroes");
    EXPECT_TRUE(standard.Has("excl"));
}

} // namespace
