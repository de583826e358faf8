// The header's branch for an operator who works at one branch only: the server reads the
// screen's branch query for him only at his own branches.
#include "appserver/branch_rights.h"
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDb;
using fixture::ScreenTest;

// Replaces the session of the standard login with one for JOAO, whose rights cover branch 0001
// alone, and then types branch codes into a form opened under that session. Leaving the field
// sends the query, so the refusal seen comes from the server and not from the form.
class HeaderBranchRightsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        appserver::AddOperator(db_->Location(), "JOAO", "João Pereira", FixtureDb::Password(),
                               appserver::PasswordCost::Minimal);
        appserver::SetOperatorBranches(db_->Location(), "JOAO", {"0001"});
        TNetConnection login;
        login.SetHost(server_->Host());
        login.SetPort(server_->Port());
        login.SetToken("none yet");
        login.Connect();
        login.OpenSession("JOAO", FixtureDb::Password(), "0001");
        // The standard context is copied and just the operator and the token are replaced. This
        // must happen before OpenPlain, so that the form opens as JOAO.
        TLoginContext context = LoginContext();
        context.operatorCode = "JOAO";
        context.sessionToken = login.Token();
        SetLoginContext(context);
        OpenPlain();
    }
};

// 2 and 9 fail differently: 0002 exists but is not his, while 9 is no branch at all.
TEST_F(HeaderBranchRightsTest, AnotherOperatorsBranchIsRefusedAndHisOwnIsNamed) {
    struct Case {
        const char* typed;
        std::string messages;
        const char* focus;
        const char* name;
    } cases[] = {
        {"2", "shown:qryFilial: O operador JOAO não pode trabalhar na filial 0002.;", "medFilial",
         ""},
        {"9", "error:Filial não cadastrada.;", "medFilial", ""},
        {"1", "", "depPlanoVoo", "Recife"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ClearMessages();
        Type(*Frm().medFilial, c.typed);
        Frm().depPlanoVoo->UserFocus();
        EXPECT_EQ(Errors(), c.messages);
        EXPECT_EQ(FocusedName(), c.focus);
        EXPECT_EQ(Frm().edtFilial->Text(), c.name);
    }
}

} // namespace
