#pragma once
// The main screen on the headless UI against a real application server, in-process on an
// ephemeral port over the fixture database (plan_fixture_db.h). The login context points at
// that server, with a session of ANA, and the host's queries read the same file.
//
// Each test starts as if the package had just been loaded (its unit state back to the load
// values) and ends with the screen closed, the busy animation at depth zero and every scripted
// dialog step used.
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>

#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/busy.h"
#include "module/host/dialogs.h"
#include "module/host/login.h"
#include "module/host/scripted_dialogs.h"
#include "module/ini_proc.h"
#include "platform/data/clock.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/headless_widgetset.h"
#include "support/plan_fixture_db.h"

namespace fixture {

// The server's log lines, kept for the test to count the calls the server ran.
class TLogLines : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::string Text() {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        text_.append(msg.payload.data(), msg.payload.size());
        text_ += '\n';
    }
    void flush_() override {}

private:
    std::string text_;
};

// A host screen that opens the main screen with a context: the components the main screen
// reads from it (the flight programme's "medFilial" ... "cdsVoo_Gerados").
class TfrmOrigem : public TForm {
public:
    explicit TfrmOrigem(TComponent* owner = nullptr) : TForm(owner, "frmProgVoo") {
        medFilial = &Make<TMaskEdit>("medFilial");
        medFilial->SetParent(this);
        edtFilial = &Make<TEdit>("edtFilial");
        edtFilial->SetParent(this);
        edtOutro = &Make<TEdit>("edtOutro");
        edtOutro->SetParent(this);
        depProxData = &Make<TDateEditPlus>("depProxData");
        depProxData->SetParent(this);
        for (TClientDataSet** cds : {&cdsVoo_Atendidos, &cdsVooProd, &cdsVoo_Gerados}) {
            *cds = &Make<TClientDataSet>();
            (*cds)->AddField("DTHRPLAVOOPV", FieldKind::DateTime);
            (*cds)->AddField("SGCIA", FieldKind::Text, 5);
            (*cds)->AddField("NRVOO", FieldKind::Text, 5);
            (*cds)->AddField("SGBASEORI", FieldKind::Text, 5);
            (*cds)->AddField("SGBASEDES", FieldKind::Text, 5);
        }
        cdsVoo_Atendidos->SetName("cdsVoo_Atendidos");
        cdsVooProd->SetName("cdsVooProd");
        cdsVoo_Gerados->SetName("cdsVoo_Gerados");
        dtsVoo_Atendidos = &Make<TDataSource>("dtsVoo_Atendidos");
        dtsVoo_Atendidos->SetDataSet(cdsVoo_Atendidos);
        dbgVoo_Atendidos = &Make<TDBGrid>("dbgVoo_Atendidos");
        dbgVoo_Atendidos->SetParent(this);
        dbgVoo_Atendidos->SetDataSource(dtsVoo_Atendidos);
    }
    // One row: the plan the programme's grid shows.
    static void SetRow(TClientDataSet& cds, const std::string& airline, const std::string& flight,
                       const std::string& from = "", const std::string& to = "") {
        DataPacket p;
        p.fields = cds.FieldDefs();
        p.rows.push_back(PacketRow{RowStatus::Unmodified,
                                   {Variant::FromDateTime(FixtureDay()), airline, flight,
                                    from.empty() ? Variant() : Variant(from),
                                    to.empty() ? Variant() : Variant(to)},
                                   {}});
        cds.SetData(p);
    }

    TMaskEdit* medFilial;
    TEdit *edtFilial, *edtOutro;
    TDateEditPlus* depProxData;
    TClientDataSet *cdsVoo_Atendidos, *cdsVooProd, *cdsVoo_Gerados;
    TDataSource* dtsVoo_Atendidos;
    TDBGrid* dbgVoo_Atendidos;
};

class ScreenTest : public ::testing::Test {
public: // the case tables of the tests drive the screen through these
    void SetUp() override {
        SetDialogs(std::make_unique<TScriptedDialogs>());
        ScriptedDialogs().Reset();
        Application->SetWidgetSet(nullptr);
        HeadlessUI().Reset();
        while (ShowAviDepth() > 0)
            DeactiveShowAvi();
        Screen->SetSize(1024, 768);
        Screen->SetCursor(TCursor::crDefault);
        PlatformClock::Set(FixtureDay() + EncodeTime(8, 0));
        FreshPackageState();

        db_ = std::make_unique<FixtureDb>();
        log_ = std::make_shared<TLogLines>();
        appserver::ServerOptions options;
        options.db = db_->Location();
        options.threads = 2;
        options.logger = std::make_shared<spdlog::logger>("ate-screen-test", log_);
        server_ = std::make_unique<appserver::AppServer>(options);
        server_->Start();
        Login("0001", "Recife", false);
    }

    void TearDown() override {
        if (frmAlteraPlano)
            frmAlteraPlano->Close();
        Application->FreeReleasedForms();
        origin_.reset();
        EXPECT_EQ(frmAlteraPlano, nullptr);
        EXPECT_EQ(ShowAviDepth(), 0) << "busy animation left shown";
        EXPECT_EQ(Dialogs().Pending(), 0) << "scripted dialog steps left unused";
        EXPECT_EQ(HeadlessUI().PendingModals(), 0);
        server_.reset();
        PlatformClock::UseSystem();
    }

    // The unit state the package has right after it is loaded.
    static void FreshPackageState() { ResetUnitState(); }

    // The host's login: operator ANA on `branch`, a session opened on the fixture server.
    void Login(const std::string& branch, const std::string& name, bool branchLocked) {
        TNetConnection login;
        login.SetHost(server_->Host());
        login.SetPort(server_->Port());
        login.SetToken("none yet");
        login.Connect();
        login.OpenSession("ANA", FixtureDb::Password(), branch);
        TLoginContext context;
        context.operatorCode = "ANA";
        context.branchCode = branch;
        context.branchName = name;
        context.branchLocked = branchLocked;
        context.serverHost = server_->Host();
        context.serverPort = server_->Port();
        context.sessionToken = login.Token();
        context.pictures[0] = "!9.99.999;1; ";
        SetLoginContext(context);
    }

    // The originating host screen, shown, with `active` focused in it.
    TfrmOrigem& Origin() {
        if (!origin_) {
            origin_ = std::make_unique<TfrmOrigem>();
            origin_->medFilial->SetText("0001");
            origin_->edtFilial->SetText("Recife");
            origin_->Show();
        }
        return *origin_;
    }

    // What the host does when the operator opens the screen; errors come back as the host's
    // menu would show them (false).
    bool Open(const Variant& param = Variant()) {
        return Application->RunUserAction([&] { IniProc(param); });
    }
    void OpenPlain() {
        ASSERT_TRUE(Open()) << Errors();
        ASSERT_NE(frmAlteraPlano, nullptr);
    }
    TfrmAlteraPlano& Frm() { return *frmAlteraPlano; }

    // The operator's hands.
    static void Type(TWinControl& control, const std::string& text) {
        control.UserFocus();
        if (auto* edit = dynamic_cast<TCustomEdit*>(&control))
            edit->SelectAll();
        control.UserType(text);
    }
    // Branch, date, airline and flight typed, each field left for the next one.
    void EnterKey(const std::string& branch, const std::string& airline, const std::string& flight,
                  TDateTime date = FixtureDay()) {
        Type(*Frm().medFilial, branch);
        Type(*Frm().depPlanoVoo, FormatDateTime("ddmmyyyy", date));
        Type(*Frm().medSgCia, airline);
        Type(*Frm().medNrVoo, flight);
        Frm().cbbTrecho->UserFocus();
    }
    // Leaving the header for the forecast grid.
    bool LeaveHeader() { return Frm().dbgPadrao->UserFocus(); }

    // The messages the operator saw: dialogs of the host and errors of the application.
    std::string Errors() const {
        std::string text = ScriptedDialogs().Trace();
        for (const std::string& e : HeadlessUI().ShownErrors())
            text += "shown:" + e + ";";
        return text;
    }
    TScriptedDialogs& Dialogs() const { return ScriptedDialogs(); }
    void ClearMessages() {
        ScriptedDialogs().Reset();
        HeadlessUI().ClearErrors();
    }

    // How often the server ran a method so far.
    int Calls(const std::string& method) const {
        const std::string text = log_->Text();
        const std::string needle = "rpc " + method + " ";
        int count = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + 1))
            ++count;
        return count;
    }
    std::string Log() const { return log_->Text(); }

    // The segment list's texts joined by ";", the chosen one in brackets.
    std::string Segments() const {
        std::string text;
        const TComboBox& list = *frmAlteraPlano->cbbTrecho;
        for (int i = 0; i < list.Items().Count(); ++i)
            text += (i == list.ItemIndex() ? "[" + list.Items()[i] + "]" : list.Items()[i]) + ";";
        return text;
    }
    // The rows of a set as "F1,F2|F1,F2" for the fields named.
    static std::string Rows(TClientDataSet& cds, const std::vector<std::string>& fields) {
        if (!cds.Active())
            return "closed";
        std::string text;
        const int at = cds.RecNo();
        for (cds.First(); !cds.Eof(); cds.Next()) {
            if (!text.empty())
                text += "|";
            for (std::size_t i = 0; i < fields.size(); ++i)
                text += (i ? "," : "") + cds.FieldByName(fields[i]).AsString();
        }
        if (at > 0)
            cds.SetRecNo(at);
        return text;
    }
    TWinControl* Focused() const { return frmAlteraPlano->ActiveControl(); }
    std::string FocusedName() const { return Focused() ? Focused()->Name() : "none"; }

    std::unique_ptr<FixtureDb> db_;
    std::shared_ptr<TLogLines> log_;
    std::unique_ptr<appserver::AppServer> server_;
    std::unique_ptr<TfrmOrigem> origin_;
};

} // namespace fixture
