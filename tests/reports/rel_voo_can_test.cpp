// The cancelled flight plans report form: its checks in their order, the branch check and
// search, the airline list, the query parameters of each choice, the report's rows and pages,
// editing the definition and a missing one.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "module/host/report/report_layout.h"
#include "platform/ui/canvas.h"
#include "platform/ui/keys.h"
#include "reports/frm_rel_voo_can.h"
#include "reports/report_fixture.h"

namespace {

using namespace reports_fixture;

// Keeps track of the one form a test has open and turns what the dialogs recorded into values that
// are easy to compare.
class RelVooCanTest : public ReportTest {
protected:
    // Closes a form that a test left open, also after a failed assertion, before the base class
    // takes down what the form works with. Tests that close the form themselves set form_ to null,
    // so it is not closed twice.
    void TearDown() override {
        if (form_)
            form_->Close();
        ReportTest::TearDown();
    }
    // The form as a fresh opening shows it, the period D..D+1 entered.
    TfrmRelVooCan& Form() {
        form_ = &CreateForm<TfrmRelVooCan>(nullptr);
        form_->Show();
        form_->depDtIniPV->SetDate(Day(0));
        form_->depDtFinPV->SetDate(Day(1));
        // Gives every test the same starting focus. A command that passes its checks leaves the
        // focus here, which is why the successful cases expect ckbCanCob.
        form_->ckbCanCob->SetFocus();
        // Drops whatever the dialogs recorded while the form opened, so a test sees only its own
        // actions.
        Dialogs_().Reset();
        return *form_;
    }
    // The last report request handed to the dialogs.
    const TReportRequest& Request() {
        // Searches from the newest entry back and passes over errors and pick lists, so a list
        // opened after the report does not hide it. The result refers to the recorded entry, so
        // use it before the next Reset of the dialogs.
        for (auto it = Dialogs_().ShownDialogs().rbegin(); it != Dialogs_().ShownDialogs().rend();
             ++it)
            if (it->kind == "report" || it->kind == "designer")
                return it->report;
        // Reached when a check refused the command or nothing was clicked; the test then fails
        // with this message instead of reading an entry that is not there.
        throw std::runtime_error("no report was run");
    }
    // The rows of the last report: date, flight, class, service, quantity to bill, situation.
    std::vector<std::string> Rows() {
        // Fields are looked up by name, so the order of the query's columns does not matter. A row
        // reads like "18 G3 1234 C S001 12 Cancelado", where 18 is the day of the month.
        const DataPacket& rows = Request().rows;
        std::vector<std::string> out;
        auto at = [&](const PacketRow& r, const char* f) { return r.values[rows.FieldIndex(f)]; };
        for (const PacketRow& r : rows.rows)
            out.push_back(FormatDateTime("dd", at(r, "DTHRPLAVOOPV").AsDateTime()) + " " +
                          at(r, "SGCIA").AsString() + " " + at(r, "NRVOO").AsString() + " " +
                          at(r, "SGCLASSE").AsString() + " " + at(r, "CDSERVICO").AsString() + " " +
                          at(r, "QTSERFATSP").AsString() + " " + at(r, "DSSITUACAO").AsString());
        return out;
    }
    std::string FocusName() {
        TWinControl* active = form_->ActiveControl();
        // With no active control the name is empty, so a comparison fails cleanly instead of
        // following a null pointer.
        return active ? active->Name() : "";
    }

    // Does not own the form. It must go back to null once the form is released, or TearDown would
    // use a dangling pointer.
    TfrmRelVooCan* form_ = nullptr;
};

// One command on a fresh form: setup spoils or changes the parameters, then the command's button
// is clicked.
struct CheckCase {
    const char* what;
    std::function<void(TfrmRelVooCan&)> setup;
    const char* command; // print, preview, saveas, edit
    // The complete expected trace, so a second message or a report after an error fails the case.
    std::string trace;
    const char* focus; // where the focus is afterwards
};

// Whatever is not one of the three names tested gives the edit button, so a misspelt command would
// click that one.
TButtonFlat* Button(TfrmRelVooCan& f, const std::string& command) {
    if (command == "print")
        return f.sbtPrint;
    if (command == "preview")
        return f.sbtPreview;
    if (command == "saveas")
        return f.sbtSalvarComo;
    return f.sbtReportEdit;
}

// The edit command checks less than the others: it accepts an empty branch, empty dates, and no
// airline or situation. It still refuses an unknown branch, a text that is no date and a final
// date before the initial one.
TEST_F(RelVooCanTest, CommandsCheckTheParametersInOrderAndFocusTheControlAtFault) {
    auto none = [](TfrmRelVooCan&) {};
    // Chooses the list while no airline has been picked from it, so the list is empty.
    auto noAirline = [](TfrmRelVooCan& f) { f.rbtLCia->SetChecked(true); };
    auto noSituation = [](TfrmRelVooCan& f) {
        f.ckbCancel->SetChecked(false);
        f.ckbCanCob->SetChecked(false);
    };
    // Serves both as the expected trace and as the mark by which the loop knows that the designer
    // will open.
    const std::string designer = "designer:Plano de Vôo Cancelado;";
    const CheckCase cases[] = {
        {"all given", none, "print", "report:print;", "ckbCanCob"},
        {"preview", none, "preview", "report:preview;", "ckbCanCob"},
        {"save as", none, "saveas", "report:saveas;", "ckbCanCob"},
        {"branch empty", [](TfrmRelVooCan& f) { f.medCdFilial->SetText(""); }, "print",
         "error:Filial deve ser informada.;", "medCdFilial"},
        {"branch unknown", [](TfrmRelVooCan& f) { f.medCdFilial->SetText("9"); }, "preview",
         "error:Filial não cadastrada.;", "medCdFilial"},
        {"initial date no date", [](TfrmRelVooCan& f) { f.depDtIniPV->SetText("31/02/2026"); },
         "print", "error:'31/02/2026' não é uma data válida.;", "depDtIniPV"},
        {"final date no date", [](TfrmRelVooCan& f) { f.depDtFinPV->SetText("99/99/2026"); },
         "saveas", "error:'99/99/2026' não é uma data válida.;", "depDtFinPV"},
        {"initial date empty", [](TfrmRelVooCan& f) { f.depDtIniPV->SetDate(0); }, "print",
         "error:Data inicial do plano de vôo deve ser informada.;", "depDtIniPV"},
        {"final date empty", [](TfrmRelVooCan& f) { f.depDtFinPV->SetDate(0); }, "print",
         "error:Data final do plano de vôo deve ser informada.;", "depDtFinPV"},
        {"final before initial", [](TfrmRelVooCan& f) { f.depDtFinPV->SetDate(Day(-1)); },
         "preview",
         "error:Data inicial do plano de vôo deve ser menor que a data final do plano de vôo.;",
         "depDtIniPV"},
        {"equal dates", [](TfrmRelVooCan& f) { f.depDtFinPV->SetDate(Day(0)); }, "print",
         "report:print;", "ckbCanCob"},
        {"list without airline", noAirline, "print", "error:Companhia deve ser informada.;",
         "rbtLCia"},
        {"no situation", noSituation, "saveas", "error:Situação deve ser informada.;", "ckbCancel"},
        {"both dates wrong and no situation: the dates first",
         [&](TfrmRelVooCan& f) {
             noSituation(f);
             f.depDtIniPV->SetDate(0);
         },
         "print", "error:Data inicial do plano de vôo deve ser informada.;", "depDtIniPV"},
        {"edit: airline and situation unchecked",
         [&](TfrmRelVooCan& f) {
             noAirline(f);
             noSituation(f);
         },
         "edit", designer, "ckbCanCob"},
        {"edit: dates empty", [](TfrmRelVooCan& f) { f.depDtIniPV->SetDate(0); }, "edit", designer,
         "ckbCanCob"},
        {"edit: final before initial", [](TfrmRelVooCan& f) { f.depDtFinPV->SetDate(Day(-1)); },
         "edit",
         "error:Data inicial do plano de vôo deve ser menor que a data final do plano de vôo.;",
         "depDtIniPV"},
        {"edit: date no date", [](TfrmRelVooCan& f) { f.depDtFinPV->SetText("32/12/2026"); },
         "edit", "error:'32/12/2026' não é uma data válida.;", "depDtFinPV"},
        {"edit: branch unknown", [](TfrmRelVooCan& f) { f.medCdFilial->SetText("0009"); }, "edit",
         "error:Filial não cadastrada.;", "medCdFilial"},
        {"edit: branch empty is accepted", [](TfrmRelVooCan& f) { f.medCdFilial->SetText(""); },
         "edit", designer, "ckbCanCob"},
    };
    for (const CheckCase& c : cases) {
        TfrmRelVooCan& f = Form();
        c.setup(f);
        // The setup may have moved the focus or made a dialog appear. Both are put back here, so
        // that the trace and the final focus come from the click alone.
        f.ckbCanCob->SetFocus();
        Dialogs_().Reset();
        // The designer needs an answer queued before the click; the null callback changes nothing
        // in the definition. It is queued only where the designer is expected, since an unused
        // answer would show up in the Pending check below.
        if (c.trace == designer)
            Dialogs_().DesignReport(nullptr);
        Button(f, c.command)->UserClick();
        EXPECT_EQ(Dialogs_().Trace(), c.trace) << c.what;
        EXPECT_EQ(FocusName(), c.focus) << c.what;
        EXPECT_EQ(Dialogs_().Pending(), 0) << c.what;
        Dialogs_().Reset();
        // The order matters: close, release, then clear the pointer. The expectations above still
        // read the focus through form_, so they have to come first.
        form_->Close();
        Application->FreeReleasedForms();
        form_ = nullptr;
    }
}

TEST_F(RelVooCanTest, SituationsAndAirlinesGiveTheirParameters) {
    struct Case {
        bool cancelado, comCobranca;
        int CA, SE, VA, PE;
    };
    // The charge check box decides three parameters together: SE, VA and PE are 4, 5 and 6 or all
    // 0. The row with both boxes clear is left out because the form refuses to run that choice.
    const Case cases[] = {
        {true, true, 3, 4, 5, 6},
        {true, false, 3, 0, 0, 0},
        {false, true, 0, 4, 5, 6},
    };
    TfrmRelVooCan& f = Form();
    for (const Case& c : cases) {
        f.ckbCancel->SetChecked(c.cancelado);
        f.ckbCanCob->SetChecked(c.comCobranca);
        // The tag follows the check mark: it holds the parameter's value while the box is checked
        // and 0 while it is not.
        EXPECT_EQ(f.ckbCancel->Tag(), c.CA);
        EXPECT_EQ(f.ckbCanCob->Tag(), c.SE);
        Dialogs_().Reset();
        f.sbtPreview->UserClick();
        const auto& p = Request().parameters;
        std::string what = std::string(c.cancelado ? "Cancelado " : "") +
                           (c.comCobranca ? "Canc. c/ Cobrança" : "");
        EXPECT_EQ(p.at("CA"), Variant(c.CA)) << what;
        EXPECT_EQ(p.at("SE"), Variant(c.SE)) << what;
        EXPECT_EQ(p.at("VA"), Variant(c.VA)) << what;
        EXPECT_EQ(p.at("PE"), Variant(c.PE)) << what;
        EXPECT_EQ(p.at("P_CDFILIAL"), Variant("0001"));
        EXPECT_EQ(p.at("DTINIPV"), Variant::FromDateTime(Day(0)));
        EXPECT_EQ(p.at("DTFINPV"), Variant::FromDateTime(Day(1)));
        EXPECT_EQ(p.at("CDCIA"), Variant("T"));
    }

    // The airline list: the airlines of the branch; the choice survives "Todas" and back.
    EXPECT_FALSE(f.btpCia->Enabled());
    // The pick button can be used only while the list is chosen, so this click has to come before
    // the one on btpCia.
    f.rbtLCia->UserClick();
    EXPECT_TRUE(f.btpCia->Enabled());
    Dialogs_().Reset();
    // The answer is queued first because the list is shown and answered within the click. The keys
    // are given out of order on purpose: the form keeps them as picked, "0004,0003", and does not
    // sort them.
    Dialogs_().PickKeys({"0004", "0003"});
    f.btpCia->UserClick();
    ASSERT_EQ(Dialogs_().ShownDialogs().size(), 1u);
    EXPECT_EQ(Dialogs_().ShownDialogs()[0].kind, "multilist");
    EXPECT_EQ(Dialogs_().ShownDialogs()[0].text, "Companhia");
    EXPECT_EQ(Dialogs_().ShownDialogs()[0].rows, 2);
    EXPECT_EQ(Dialogs_().ShownDialogs()[0].emptyText,
              "Não há companhia cadastrada com plano de vôo para data informada.");
    EXPECT_EQ(f.ChosenAirlines(), "0004,0003");
    f.rbtTCia->UserClick();
    EXPECT_FALSE(f.btpCia->Enabled());
    // Goes out with T although two airlines are still remembered.
    f.sbtPrint->UserClick();
    EXPECT_EQ(Request().parameters.at("CDCIA"), Variant("T"));
    // Going back to the list brings the earlier pick into the parameters without opening the
    // dialog again.
    f.rbtLCia->UserClick();
    f.sbtPrint->UserClick();
    EXPECT_EQ(Request().parameters.at("CDCIA"), Variant("0004,0003"));
}

TEST_F(RelVooCanTest, BranchCheckAndSearch) {
    TfrmRelVooCan& f = Form();
    EXPECT_EQ(f.medCdFilial->Text(), "0001") << "the login branch";
    EXPECT_EQ(f.edtNmFilial->Text(), "Recife");
    EXPECT_TRUE(f.medCdFilial->Enabled());

    struct Case {
        const char* typed;
        std::string code, name, trace;
    };
    // Leaving the field completes the code: digits are filled with zeros to four places, so 2
    // becomes 0002 and 77 becomes 0077, while letters are put in capitals and stay as long as
    // typed, so ab becomes AB. A completed code stays in the field even when it is unknown. An
    // empty field passes without a message here; the print command is what refuses it.
    const Case cases[] = {
        {"2", "0002", "Salvador", ""},
        {"0001", "0001", "Recife", ""},
        {"", "", "", ""},
        {"77", "0077", "", "error:Filial não cadastrada.;"},
        {"ab", "AB", "", "error:Filial não cadastrada.;"},
    };
    for (const Case& c : cases) {
        Dialogs_().Reset();
        f.medCdFilial->UserFocus();
        f.medCdFilial->SetText("");
        // Puts the caret at the start, so the typed characters fill the field from its first
        // position.
        f.medCdFilial->UserKey(VK_HOME);
        f.medCdFilial->UserType(c.typed);
        EXPECT_EQ(f.edtNmFilial->Text(), "") << c.typed << ": typing empties the name";
        // Moving the focus away sets off the check of the branch.
        f.ckbCancel->UserFocus();
        EXPECT_EQ(f.medCdFilial->Text(), c.code) << c.typed;
        EXPECT_EQ(f.edtNmFilial->Text(), c.name) << c.typed;
        EXPECT_EQ(Dialogs_().Trace(), c.trace) << c.typed;
        // An unknown branch pulls the focus back to the code; an accepted or empty one lets it
        // move on.
        EXPECT_EQ(FocusName(), c.trace.empty() ? "ckbCancel" : "medCdFilial") << c.typed;
    }

    // The search lists every branch; the pick fills code and name.
    f.medCdFilial->SetText("");
    Dialogs_().Reset();
    // Rows count from 1, so this takes Salvador, the second of two. The trace gives the number of
    // rows in brackets and the picked row after the equals sign.
    Dialogs_().PickRow(2);
    f.btpFilial->UserClick();
    EXPECT_EQ(Dialogs_().Trace(), "list:Filial[2]=2;");
    EXPECT_EQ(f.medCdFilial->Text(), "0002");
    EXPECT_EQ(f.edtNmFilial->Text(), "Salvador");
}

TEST_F(RelVooCanTest, OnlyTheBranchesTheOperatorMayWorkAtAreOfferedAndAccepted) {
    // ANA may work at 0001 and 0002, BIA at 0001 only (the fixture's OPERFILIAL).
    for (const char* who : {"ANA", "BIA"}) {
        // Comes before Form(), because the form takes its branch and rights from the login when it
        // opens.
        Login(false, {}, who);
        TfrmRelVooCan& f = Form();
        f.medCdFilial->SetText("0002");
        // Clears errors after the code is set, so that only those raised by the print click are
        // compared.
        HeadlessUI().ClearErrors();
        f.sbtPrint->UserClick();
        // BIA's branch query for 0002 is refused by the server: no report, the refusal shown.
        const bool ana = who == std::string("ANA");
        EXPECT_EQ(Dialogs_().Trace(), ana ? "report:print;" : "") << who;
        // The server's refusal is an exception that reaches the widget set's shown errors, not one
        // of the form's own error dialogs. That is why BIA's dialog trace is empty while this list
        // holds the message.
        const std::vector<std::string> errors = HeadlessUI().ShownErrors();
        EXPECT_EQ(
            errors,
            ana ? std::vector<std::string>{}
                : std::vector<
                      std::string>{"qryFilial: O operador BIA não pode trabalhar na filial 0002."})
            << who;
        HeadlessUI().ClearErrors();
        Dialogs_().Reset();
        f.medCdFilial->SetText("");
        // The first row is there for both operators; BIA's list has no second one.
        Dialogs_().PickRow(1);
        f.btpFilial->UserClick();
        EXPECT_EQ(Dialogs_().Trace(),
                  who == std::string("ANA") ? "list:Filial[2]=1;" : "list:Filial[1]=1;")
            << who;
        form_->Close();
        Application->FreeReleasedForms();
        form_ = nullptr;
    }
}

TEST_F(RelVooCanTest, TheShippedReportListsTheCancelledPlansOfTheChoice) {
    struct Case {
        const char* what;
        std::function<void(TfrmRelVooCan&)> setup;
        std::vector<std::string> rows;
    };
    // The four rows of the first day in the order the report gives them; the cases below pick from
    // them by index.
    const std::vector<std::string> dayOne = {
        "18 G3 1234 C S001 12 Cancelado",
        "18 G3 1234 Y S001 150 Cancelado",
        "18 G3 1234 Y S002 150 Cancelado",
        "18 G3 5678 Y S001 90 Canc.c/ cobrança",
    };
    std::vector<std::string> both = dayOne;
    both.push_back("19 AD 4321 Y S002 80 Cancelado");
    // Both ends of the period count: with the final date set to the first day, all four rows of
    // the 18th still appear. Index 3 is the only plan with charge, and index 4 is the only row of
    // the second day and of airline 0004.
    const Case cases[] = {
        {"both kinds, every airline", [](TfrmRelVooCan&) {}, both},
        {"one day", [](TfrmRelVooCan& f) { f.depDtFinPV->SetDate(Day(0)); }, dayOne},
        {"cancelled only",
         [](TfrmRelVooCan& f) { f.ckbCanCob->SetChecked(false); },
         {both[0], both[1], both[2], both[4]}},
        {"cancelled with charge only",
         [](TfrmRelVooCan& f) { f.ckbCancel->SetChecked(false); },
         {both[3]}},
        {"a list of one airline",
         [this](TfrmRelVooCan& f) {
             f.rbtLCia->UserClick();
             Dialogs_().PickKeys({"0004"});
             f.btpCia->UserClick();
         },
         {both[4]}},
        {"the other branch",
         [](TfrmRelVooCan& f) { f.medCdFilial->SetText("0002"); },
         {"18 G3 9000 Y S001 50 Cancelado"}},
    };
    for (const Case& c : cases) {
        TfrmRelVooCan& f = Form();
        c.setup(f);
        f.sbtPreview->UserClick();
        // Rows() throws if the form refused the choice, so a failed check is not mistaken for an
        // empty report.
        EXPECT_EQ(Rows(), c.rows) << c.what;
        form_->Close();
        Application->FreeReleasedForms();
        form_ = nullptr;
    }
}

// A page as lines of text: the texts drawn on one line joined by " | ".
std::vector<std::string> Lines(const TReportPage& page) {
    // Paints the page on a canvas that records its drawing operations, then groups the texts by
    // height. It relies on the texts of one line being drawn one after another at the same y; a
    // text added to an earlier line later on would start a line of its own.
    THeadlessCanvas canvas;
    TReportLayout::Paint(page, canvas);
    std::vector<std::string> lines;
    // No text is expected at this height, so the first one opens a line and lines.back() is not
    // called on an empty vector.
    int lastY = -1;
    for (const auto& op : canvas.Ops()) {
        if (op.kind != THeadlessCanvas::OpKind::Text)
            continue;
        if (op.y == lastY)
            lines.back() += " | " + op.text;
        else
            lines.push_back(op.text);
        lastY = op.y;
    }
    return lines;
}

TEST_F(RelVooCanTest, AnEditedDefinitionIsSavedAndIsTheOneTheNextRunLaysOut) {
    TfrmRelVooCan& f = Form();
    EXPECT_EQ(f.cbbRelatorios->Text(), "Plano de Vôo Cancelado");
    // The callback stands for the person in the designer: it changes the definition while the edit
    // click is still running, and the form saves the result.
    Dialogs_().DesignReport([](TReportDefinition& d) {
        d.title = "Cancelados do dia";
        std::vector<TReportColumn> kept;
        for (const auto& c : d.columns)
            if (c.field == "NRVOO" || c.field == "DSSITUACAO" || c.field == "SGCLASSE" ||
                c.field == "QTSERFATSP")
                kept.push_back(c);
        // The columns were kept in the definition's own order: flight, situation, class, quantity.
        // The widths add up to 340, which is the 360 of the page below less a margin of 10 on each
        // side.
        kept[0].width = 60;
        kept[1].width = 150;
        kept[2].width = 50;
        kept[3].width = 80;
        d.columns = kept;
    });
    f.sbtReportEdit->UserClick();
    EXPECT_EQ(Dialogs_().Trace(), "designer:Plano de Vôo Cancelado;");
    // The recorded request still has the old title, so it holds the definition as it was before
    // the callback changed it.
    EXPECT_EQ(Request().definition.title, "Plano de Vôo Cancelado") << "the designer's start";
    EXPECT_EQ(Request().rows.rows.size(), 5u) << "the designer previews the rows";
    EXPECT_EQ(f.cbbRelatorios->Text(), "Cancelados do dia");

    // Reads the file back from disk, which shows that the edit was stored and not just kept in the
    // form.
    std::ifstream saved(db_->ReportFolder() / "Ate015.json");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_EQ(ParseReportDefinition(text.str()).title, "Cancelados do dia");

    // Leaves the preview as the only recorded request. Nothing may reset the dialogs after this
    // while request is in use, as it refers to their record.
    Dialogs_().Reset();
    f.sbtPreview->UserClick();
    const TReportRequest& request = Request();
    ASSERT_EQ(request.definition.columns.size(), 4u);
    // Used for measuring while the layout is built; Lines() paints on a canvas of its own.
    THeadlessCanvas measure;
    // 130 points of bands per page: the second day goes to the second page.
    TReportLayout layout(request.definition, request.rows, request.values, measure,
                         TPageSetup{360, 239, 10, 10, 10, 10});
    // The test has to stop on a different count, because both pages are read below.
    ASSERT_EQ(layout.PageCount(), 2);
    auto header = [](int n) {
        return std::vector<std::string>{"Cancelados do dia | Página " + std::to_string(n) + " de 2",
                                        "Filial: 0001 - Recife", "Período: 18/12/2026 a 19/12/2026",
                                        "Vôo | Situação | Classe | Qtd. fat."};
    };
    // Holds only while the fixture's clock stands at this date and time and ANA is logged in.
    const std::string footer = "Impresso em 18/12/2026 08:00 por ANA";
    std::vector<std::string> first = header(1);
    // The airline's total adds up its rows: 12 + 150 + 150 + 90 = 402. The general total on the
    // second page adds the 80 of the other airline, 482, and is missing from the first page.
    for (const char* line :
         {"Data do plano de vôo: 18/12/2026", "Companhia: G3 - Gol Linhas Aéreas",
          "1234 | Cancelado | C | 12", "1234 | Cancelado | Y | 150", "1234 | Cancelado | Y | 150",
          "5678 | Canc.c/ cobrança | Y | 90", "Total G3 | 402"})
        first.push_back(line);
    first.push_back(footer);
    std::vector<std::string> second = header(2);
    for (const char* line :
         {"Data do plano de vôo: 19/12/2026", "Companhia: AD - Azul Linhas Aéreas",
          "4321 | Cancelado | Y | 80", "Total AD | 80", "Total geral | 482"})
        second.push_back(line);
    second.push_back(footer);
    EXPECT_EQ(Lines(layout.Page(0)), first);
    EXPECT_EQ(Lines(layout.Page(1)), second);
}

TEST_F(RelVooCanTest, AMissingDefinitionNamesItsCodeAndFolder) {
    // The folder is only named and not created here, so the definition cannot be found in it.
    std::filesystem::path empty = db_->ReportFolder().parent_path() / "vazio";
    Login(false, empty.string());
    TfrmRelVooCan& f = Form();
    f.sbtPrint->UserClick();
    EXPECT_EQ(Dialogs_().Trace(),
              "error:O arquivo contendo a definição do relatório de código 'Ate015' não foi "
              "encontrado no diretório '" +
                  empty.string() + "'.;");
    Dialogs_().Reset();
    // Editing fails in the same way before any designer opens, so no answer is queued for one.
    f.sbtReportEdit->UserClick();
    EXPECT_EQ(Dialogs_().Trace(),
              "error:O arquivo contendo a definição do relatório de código 'Ate015' não foi "
              "encontrado no diretório '" +
                  empty.string() + "'.;");
}

TEST_F(RelVooCanTest, OpeningShowsAFreshFormModallyEachTime) {
    // The first value of Login decides whether the operator is held to the login branch; the code,
    // its search button and its label are then disabled.
    for (bool locked : {false, true}) {
        Login(locked);
        // Shows that the callback ran at all. Without it, the expectations inside could be skipped
        // and the test would still pass.
        bool shown = false;
        HeadlessUI().QueueModal([&](TForm& form) {
            shown = true;
            // The cast to a reference throws if some other form was opened.
            auto& f = dynamic_cast<TfrmRelVooCan&>(form);
            // The global pointer, the created flag and the hourglass cursor are checked while the
            // form is open; the flag and the cursor are checked again after CriaRelVooCan returns.
            EXPECT_EQ(&f, Cli_ate01502::frmRelVooCan);
            EXPECT_TRUE(Cli_ate01502::boStCriado);
            EXPECT_EQ(Screen->Cursor(), TCursor::crHourGlass);
            EXPECT_EQ(f.Caption(), "Plano de Vôo Cancelado");
            EXPECT_EQ(f.ScreenCode(), "ATE01502");
            EXPECT_EQ(f.ReportCode(), "Ate015");
            EXPECT_EQ(f.medCdFilial->Text(), "0001");
            EXPECT_EQ(f.edtNmFilial->Text(), "Recife");
            EXPECT_EQ(f.medCdFilial->Enabled(), !locked);
            EXPECT_EQ(f.btpFilial->Enabled(), !locked);
            EXPECT_EQ(f.lblFilial->Enabled(), !locked);
            EXPECT_TRUE(f.rbtTCia->Checked());
            EXPECT_FALSE(f.btpCia->Enabled());
            EXPECT_TRUE(f.ckbCancel->Checked() && f.ckbCanCob->Checked());
            EXPECT_EQ(f.ckbCancel->Tag(), 3);
            EXPECT_EQ(f.ckbCanCob->Tag(), 4);
            EXPECT_EQ(f.ChosenAirlines(), "");
            // A choice made now is not there at the next opening.
            f.ckbCancel->UserClick();
            // The callback has to close the form, because a modal run left open ends in an
            // EHeadlessScriptError.
            f.Close();
        });
        CriaRelVooCan();
        EXPECT_TRUE(shown);
        EXPECT_FALSE(Cli_ate01502::boStCriado);
        EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
        // Releases the closed form before the next pass opens another one.
        Application->FreeReleasedForms();
    }
}

} // namespace
