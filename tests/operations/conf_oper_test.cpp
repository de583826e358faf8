// The supervisor's release dialog as the operator meets it: against the in-process server and
// the host's queries on the fixture database, branch 0001 locked on the fixture day with
// group 01 (CARL and RAFA) releasing.
#include <soci/soci.h>

#include "module/host/busy.h"
#include "module/server/net_connection.h"
#include "operations/frm_conf_oper.h"
#include "platform/ui/label.h"
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::FixtureDb;

// Plays the operator at the release dialog and checks the answer it gives, the errors shown and
// the rows written to LIBERAPLANO. SetUp locks the branch, creates the two group members and
// connects to the server; each test then hands Run a lambda that acts on the open dialog, and Run
// passes on what CriaConfOper returned. Inside the lambda the dialog's fields are read before the
// click that closes it. TearDown frees the released dialog and checks that frmConfOper was cleared
// with it.
class ConfOperTest : public fixture::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // No dialog, flag down and an empty group list, so the later checks of frmConfOper and
        // boIdCriado speak of this test's dialog alone.
        frmConfOper = nullptr;
        boIdCriado = false;
        stGrupOper.clear();
        for (const char* who : {"CARL", "RAFA"})
            appserver::AddOperator(db_->Location(), who,
                                   std::string(who) == "CARL" ? "Carla Mendes Rocha"
                                                              : "Rafael Nunes Souza",
                                   FixtureDb::Password(), appserver::PasswordCost::Minimal, "01");
        // The lock falls on the plan's own day and the releasing group is 01, the same group that
        // Run passes by default.
        db_->Exec("UPDATE PARAMCOMIS SET DTBLOQDEL = :d, CDGRUPOPALTDEL = '01' "
                  "WHERE CDFILIAL = '0001'",
                  {Variant::FromDateTime(FixtureDay())});
        // Host and port are asked of the running server and must be set before Connect.
        net_.SetHost(server_->Host());
        net_.SetPort(server_->Port());
        net_.Connect();
        // The plan keeps the address of net_, not a connection of its own: branch 0001, carrier
        // 0003, flight 1234, leg 01.
        plano_ = {&net_, "0001", "0003", "1234", "01", Variant::FromDateTime(FixtureDay())};
    }
    void TearDown() override {
        // A closed dialog is only released; it is destroyed here, so the pointer can be checked
        // only after this call. The check is an EXPECT so that the base TearDown still runs when
        // it fails.
        Application->FreeReleasedForms();
        EXPECT_EQ(frmConfOper, nullptr) << "the dialog outlived its action";
        ScreenTest::TearDown();
    }
    // ANA is the operator recorded as asking for the release. Once she is in group 01 the dialog
    // opens with her code filled in, so a test that wants this calls it before Run.
    void AnaInGroup() {
        appserver::AddOperator(db_->Location(), "ANA", "Ana Lima", FixtureDb::Password(),
                               appserver::PasswordCost::Minimal, "01");
    }

    // Opens the dialog for group 01 inside a user action, with `person` at it; the
    // confirmation it gave, or "aborted" when the action failed.
    std::string Run(std::function<void(TfrmConfOper&)> person, const std::string& group = "01") {
        // The script must be queued before the action starts, because CriaConfOper does not return
        // until the dialog is closed. The lambda holds its own copy of `person`.
        HeadlessUI().QueueModal(
            [person](TForm& form) { person(static_cast<TfrmConfOper&>(form)); });
        bool confirmed = false;
        // A failed action makes RunUserAction return false, which keeps "aborted" apart from a
        // dialog that was simply declined ("no").
        if (!Application->RunUserAction([&] { confirmed = CriaConfOper(group, plano_); }))
            return "aborted";
        return confirmed ? "yes" : "no";
    }
    // The releases the server recorded, as "supervisor/operator;".
    std::string Releases() {
        // Reads through a session of its own, so the text shows what reached the database and not
        // what the dialog believes. The query sets no order; the tests here expect one release at
        // most.
        auto session = appserver::OpenSession(appserver::ParseDb(db_->Location()));
        soci::rowset<soci::row> rows = session->prepare
                                       << "SELECT CDOPERLIB, CDOPERADOR FROM LIBERAPLANO";
        std::string text;
        for (const soci::row& row : rows)
            text += row.get<std::string>(0) + "/" + row.get<std::string>(1) + ";";
        return text;
    }
    // A form may have no active control, hence "none" instead of a null dereference.
    static std::string FocusName(TForm& form) {
        return form.ActiveControl() ? form.ActiveControl()->Name() : "none";
    }

    // Declared before plano_, which points to it, so it is destroyed after it.
    TNetConnection net_;
    TConfOperPlano plano_;
};

// Collects the properties into one string in the order of the expected text, so a single
// comparison shows which one differs. The focus is read last, before Cancel closes the dialog.
TEST_F(ConfOperTest, TheDialogShowsItsControls) {
    std::string seen;
    EXPECT_EQ(Run([&](TfrmConfOper& d) {
                  seen += d.Caption() + "|" + d.ScreenCode() + "|" + d.Label1->Caption() +
                          (d.Label1->Font().Bold() ? " bold" : "") + "|" + d.Label2->Caption() +
                          (d.Label2->Font().Bold() ? " bold" : "") + "|";
                  seen += std::to_string(d.medCdOperador->MaxLength()) + "|";
                  seen += d.medCdOperador->Color() == clInfoBk ? "highlighted|" : "plain|";
                  seen += d.edtNmOper->IsEnabled() ? "name enabled|" : "name disabled|";
                  seen += d.edtSenha->PasswordChar() == U'*' ? "*|" : "clear|";
                  seen += d.btpPesqOper->Associate() == d.medCdOperador ? "search on code|" : "|";
                  seen += d.btpPesqOper->Title() + "|" + d.btpPesqOper->EmptyError() + "|";
                  seen += FocusName(d);
                  d.sbtCancel->UserClick();
              }),
              "no");
    EXPECT_EQ(seen, "Atendimento|ATE01503|Operador bold|Senha bold|12|highlighted|name "
                    "disabled|*|search on code|Operador|Não há operador cadastrado com permissão "
                    "para realizar esta operação.|medCdOperador");
    EXPECT_FALSE(boIdCriado);
}

// ANA belongs to the group, so she types just the password. The release then names her twice,
// "ANA/ANA;", as supervisor and as operator.
TEST_F(ConfOperTest, AMemberAtTheDeskFindsHisCodeAndReleasesWithHisPassword) {
    AnaInGroup();
    std::string seen;
    EXPECT_EQ(Run([&](TfrmConfOper& d) {
                  seen = d.medCdOperador->Text() + "|" + d.edtNmOper->Text();
                  Type(*d.edtSenha, FixtureDb::Password());
                  EXPECT_TRUE(d.sbtConfirma->UserClick()) << Errors();
              }),
              "yes");
    EXPECT_EQ(seen, "ANA|Ana Lima");
    EXPECT_EQ(Releases(), "ANA/ANA;");
    EXPECT_EQ(Errors(), "");
}

// ANA is not in the group here, so code and name start empty and CARL has to be typed. The release
// reads "CARL/ANA;": who released first, who asked second.
TEST_F(ConfOperTest, AnOperatorOutsideTheGroupStartsEmptyAndAnotherReleases) {
    EXPECT_EQ(Run([&](TfrmConfOper& d) {
                  EXPECT_EQ(d.medCdOperador->Text() + "|" + d.edtNmOper->Text(), "|");
                  Type(*d.medCdOperador, "CARL");
                  Type(*d.edtSenha, FixtureDb::Password());
                  // Read after typing in the password field: moving there leaves the code field,
                  // and that is when the name is looked up.
                  EXPECT_EQ(d.medCdOperador->Text() + "|" + d.edtNmOper->Text(),
                            "CARL|Carla Mendes Rocha");
                  EXPECT_TRUE(d.sbtConfirma->UserClick()) << Errors();
              }),
              "yes");
    EXPECT_EQ(Releases(), "CARL/ANA;");
}

// A refused password fails the click but not the surrounding action, so after Cancel the answer is
// "no" and not "aborted".
TEST_F(ConfOperTest, AWrongPasswordKeepsTheDialogOpenWithThePasswordSelected) {
    std::string seen;
    EXPECT_EQ(Run([&](TfrmConfOper& d) {
                  Type(*d.medCdOperador, "CARL");
                  Type(*d.edtSenha, "errada");
                  EXPECT_FALSE(d.sbtConfirma->UserClick());
                  // "errada" has six letters, so a selection of 0,6 covers the whole password and
                  // the next key typed replaces it.
                  seen += std::string(d.Visible() ? "open" : "closed") + "|" + FocusName(d) + "|" +
                          std::to_string(d.edtSenha->SelStart()) + "," +
                          std::to_string(d.edtSenha->SelLength()) + "|" +
                          (d.Confirmacao() ? "yes" : "no") + "|";
                  // At once again: the server makes the next try wait.
                  EXPECT_FALSE(d.sbtConfirma->UserClick());
                  d.sbtCancel->UserClick();
              }),
              "no");
    EXPECT_EQ(seen, "open|edtSenha|0,6|no|");
    // The second click sends the same wrong password but gets the waiting message, not a second
    // "Senha inválida": during the wait the try is turned away first.
    EXPECT_EQ(Errors(), "error:Senha inválida.;"
                        "error:Aguarde 1 segundo(s) para tentar outra senha.;");
    EXPECT_EQ(Releases(), "");
    EXPECT_FALSE(boIdCriado);
}

// Each case opens a dialog of its own, provokes one error and records where the focus ends. ANA is
// in the group, so each dialog starts with her code, which the case replaces or wipes.
TEST_F(ConfOperTest, TheOperatorAndThePasswordAreChecked) {
    AnaInGroup();
    struct Case {
        const char* name;
        const char* code;
        const char* password;
        bool leaveCode; // leave the code field before confirming
        const char* seen;
        const char* focus;
    };
    const Case cases[] = {
        {"no code", "", "x", false, "error:Operador deve ser informado.;", "medCdOperador"},
        {"unknown code", "ZE", "", true,
         "error:Operador não cadastrado ou sem permissão para realizar a operação.;",
         "medCdOperador"},
        {"a digits-only code is zero-filled to 12", "7", "", true,
         "error:Operador não cadastrado ou sem permissão para realizar a operação.;",
         "medCdOperador"},
        {"no password", "RAFA", "", false, "error:Senha deve ser informada.;", "edtSenha"},
    };
    for (const Case& c : cases) {
        // Messages pile up across dialogs; without this a case would also see the errors of the
        // one before.
        ClearMessages();
        std::string focus, code;
        EXPECT_EQ(Run([&](TfrmConfOper& d) {
                      Type(*d.medCdOperador, c.code);
                      if (!*c.code) // the code pre-filled is wiped
                          d.medCdOperador->UserKey(VK_DELETE);
                      // Leaving the code field is enough to have an unknown code refused, with no
                      // click on confirm, and the focus goes back to the code.
                      if (c.leaveCode) {
                          d.edtSenha->UserFocus();
                      } else {
                          // An empty password is not typed at all, so in the RAFA case it is the
                          // dialog that moves the focus to edtSenha. With "x" the focus was
                          // already there, and the dialog moves it back to the empty code.
                          if (*c.password)
                              Type(*d.edtSenha, c.password);
                          EXPECT_FALSE(d.sbtConfirma->UserClick());
                      }
                      focus = FocusName(d);
                      code = d.medCdOperador->Text();
                      d.sbtCancel->UserClick();
                  }),
                  "no")
            << c.name;
        EXPECT_EQ(Errors(), c.seen) << c.name;
        EXPECT_EQ(focus, c.focus) << c.name;
        // "7" gets eleven zeros in front, which makes the field's full 12 characters. The filled
        // code stays in the field although the lookup fails.
        if (std::string(c.code) == "7") {
            EXPECT_EQ(code, "000000000007");
        }
        // Destroys this case's dialog so that the next case starts with a new one.
        Application->FreeReleasedForms();
    }
    EXPECT_EQ(Releases(), "");
}

TEST_F(ConfOperTest, TheSearchListsTheGroupsOperatorsWithoutCredentials) {
    std::string seen;
    // The choice is set up before the search opens its list. Row 2 is RAFA, since the list runs
    // CARL, RAFA.
    Dialogs().PickRow(2);
    EXPECT_EQ(Run([&](TfrmConfOper& d) {
                  EXPECT_TRUE(d.btpPesqOper->UserClick()) << Errors();
                  // Walks the search's rows with the password column in brackets; "CARL[]" means
                  // that the column came back empty.
                  for (d.qryOperador->First(); !d.qryOperador->Eof(); d.qryOperador->Next())
                      seen += d.qryOperador->FieldByName("CDOPERADOR").AsString() + "[" +
                              d.qryOperador->FieldByName("CDSENHOPER").AsString() + "];";
                  // The walk moved the query's cursor, so it is put back on the picked row before
                  // the fields are read.
                  d.qryOperador->SetRecNo(2);
                  seen += d.medCdOperador->Text() + "|" + d.edtNmOper->Text();
                  d.sbtCancel->UserClick();
              }),
              "no");
    EXPECT_EQ(seen, "CARL[];RAFA[];RAFA|Rafael Nunes Souza");
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(Dialogs().ShownDialogs().size(), 1u);
    const auto& list = Dialogs().ShownDialogs()[0];
    EXPECT_EQ(list.kind, "list");
    EXPECT_EQ(list.text, "Operador");
    EXPECT_EQ(list.rows, 2);
    EXPECT_EQ(list.buttons, (std::vector<std::string>{"Código", "Nome"}));

    // A group without members: the search says so.
    ClearMessages();
    // Nobody was added to group 09, so the click fails with the button's EmptyError text.
    EXPECT_EQ(Run(
                  [&](TfrmConfOper& d) {
                      EXPECT_FALSE(d.btpPesqOper->UserClick());
                      d.sbtCancel->UserClick();
                  },
                  "09"),
              "no");
    EXPECT_EQ(Errors(),
              "error:Não há operador cadastrado com permissão para realizar esta operação.;");
}

// Closing the window after a wrong password counts as Cancel. The second dialog must carry over
// neither the typed password nor a confirmation.
TEST_F(ConfOperTest, ClosingTheWindowGivesNoAndTheNextDialogStartsAfresh) {
    AnaInGroup();
    EXPECT_EQ(Run([&](TfrmConfOper& d) {
                  Type(*d.edtSenha, "errada");
                  EXPECT_FALSE(d.sbtConfirma->UserClick());
                  d.UserClose();
              }),
              "no");
    EXPECT_FALSE(boIdCriado);
    // Destroys the first dialog, so the second Run checks a newly built one.
    Application->FreeReleasedForms();
    EXPECT_EQ(Run([&](TfrmConfOper& d) {
                  EXPECT_FALSE(d.Confirmacao());
                  EXPECT_EQ(d.edtSenha->Text(), "");
                  d.sbtCancel->UserClick();
              }),
              "no");
}

} // namespace
