/*
 * Tests small helpers the screens share: filling codes with zeros, finding grid columns, enabling
 * child controls, reading the login context and checking passwords. Most are plain calls with
 * expected values. The login test is the one that changes state beyond itself, so it sets the
 * context and clears it again.
 */
#include "host_fixture.h"

#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/host/password.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/form.h"
#include "platform/ui/panels.h"

#include <sodium.h>

namespace {

TEST(Ajusta, DigitCodesAreZeroFilledOtherCodesKeptTrimmed) {
    // The width is a minimum, so 12345 stays whole at width 4. Only pure digits are filled: the
    // dot in 01.02 keeps it as it is, and a blank code becomes empty, not 0000.
    struct Case {
        const char* code;
        int width;
        const char* expected;
    } cases[] = {
        {"1", 4, "0001"},           {"12", 4, "0012"},     {"0001", 4, "0001"},
        {" 7 ", 4, "0007"},         {"12345", 4, "12345"}, {"SP", 4, "SP"},
        {" SP1 ", 4, "SP1"},        {"", 4, ""},           {"   ", 4, ""},
        {"42", 12, "000000000042"}, {"ADM", 12, "ADM"},    {"01.02", 20, "01.02"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ajusta(c.code, c.width), c.expected) << "'" << c.code << "' to " << c.width;
}

TEST(Helpers, EmptyStringIifIndiceColAndSetChildEnabled) {
    EXPECT_TRUE(EmptyString(""));
    EXPECT_TRUE(EmptyString("   "));
    EXPECT_FALSE(EmptyString(" x "));
    EXPECT_EQ(iif(true, 1, 2), 1);
    EXPECT_EQ(iif(false, std::string("a"), std::string("b")), "b");

    TForm form(nullptr, "frmTeste");
    TDBGrid& grid = form.Make<TDBGrid>("dbgPadrao");
    for (const char* field : {"SGCLASSE", "QTTOTPAXAT", "IDCICLO"})
        grid.Columns().Add().SetFieldName(field);
    // Positions count from 0 in the order the columns were added; the name is matched without
    // regard to case, and -1 means no such column.
    EXPECT_EQ(IndiceCol(grid, "QTTOTPAXAT"), 1);
    EXPECT_EQ(IndiceCol(grid, "idciclo"), 2);
    EXPECT_EQ(IndiceCol(grid, "QTPAXSBY"), -1);

    TPanel& panel = form.Make<TPanel>("panProp");
    panel.SetParent(&form);
    TPanel& inner = form.Make<TPanel>("panPropFixa");
    inner.SetParent(&panel);
    TEdit& edit = form.Make<TEdit>("edtFixa");
    edit.SetParent(&inner);
    // The panel itself stays enabled while its direct child is switched off. The edit inside that
    // child is checked with IsEnabled, where a disabled parent counts as well.
    SetChildEnabled(panel, false);
    EXPECT_TRUE(panel.Enabled());
    EXPECT_FALSE(inner.Enabled());
    EXPECT_FALSE(edit.IsEnabled());
    SetChildEnabled(panel, true);
    EXPECT_TRUE(edit.IsEnabled());
}

TEST(Login, TheContextFunctionsAnswerWhatTheHostSet) {
    TLoginContext context;
    context.operatorCode = "000000000042";
    context.branchCode = "0001";
    context.branchName = "Guarulhos";
    context.branchLocked = true;
    context.serverHost = "127.0.0.1";
    context.serverPort = 8211;
    context.pictures[0] = "99.99.999";
    SetLoginContext(context);
    EXPECT_EQ(Operador(), "000000000042");
    EXPECT_EQ(FiliProc(), "0001");
    EXPECT_EQ(NomeFiliProc(), "Guarulhos");
    EXPECT_TRUE(ModuFili());
    EXPECT_EQ(WebURL(), "127.0.0.1");
    EXPECT_EQ(WebPort(), 8211);
    EXPECT_EQ(DBPict(0), "99.99.999");
    // Only picture 0 was set; one that was not set reads as empty.
    EXPECT_EQ(DBPict(3), "");
    // The context is shared by the whole program, so it is emptied again lest later tests see this
    // operator and branch.
    SetLoginContext({});
}

TEST(SenhaOK, MatchesOnlyTheRightPassword) {
    // sodium_init answers 0 the first time and 1 when already done, so only a negative result is a
    // failure.
    ASSERT_GE(sodium_init(), 0);
    // A hash made with the smallest limits keeps the test quick; the check reads them from it.
    char stored[crypto_pwhash_STRBYTES];
    const std::string password = "Superv1sor!";
    ASSERT_EQ(crypto_pwhash_str_alg(stored, password.c_str(), password.size(),
                                    crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN,
                                    crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_TRUE(SenhaOK("Superv1sor!", stored));
    EXPECT_FALSE(SenhaOK("superv1sor!", stored));
    EXPECT_FALSE(SenhaOK("", stored));
    EXPECT_FALSE(SenhaOK("Superv1sor!", "Superv1sor!")); // a clear text is not a credential
    // An empty stored value matches nothing, so an operator without a hash is refused.
    EXPECT_FALSE(SenhaOK("x", ""));
    std::string made = HashSenha("outra");
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test of the prefix.
    EXPECT_EQ(made.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(SenhaOK("outra", made));
}

} // namespace
