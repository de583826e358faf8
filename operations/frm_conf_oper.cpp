/*
 * Asks a member of an operator group to confirm an action with code and password. CriaConfOper
 * stores the group, creates the form if none is open, hands it the plan and shows it modally; its
 * result is the form's confirmacao_. Lookups go through AbreOperador, which filters qryOperador by
 * stGrupOper, so the group has to be set before the form opens the query. The password is sent to
 * the server call ConfirmaOperador together with the plan, and an "S" answer sets confirmacao_.
 * Failed checks end in MensErro, which aborts the running handler.
 */
#include "operations/frm_conf_oper.h"

#include "module/busy_guard.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/server/net_connection.h"
#include "module/server/server_result.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"

TfrmConfOper* frmConfOper = nullptr;
// Cleared as soon as the dialog closes, while frmConfOper may still point to the closed form. That
// way the result stays readable and the next CriaConfOper builds a new form instead of reusing one
// that already holds a confirmation.
bool boIdCriado = false;
std::string stGrupOper;

namespace {

// The hourglass for the length of a scope.
class THourGlass {
public:
    // The cursor found on entry is put back by the destructor, also when form creation throws.
    // Copying is deleted because a copy would restore the cursor a second time.
    THourGlass() : previous_(Screen->Cursor()) { Screen->SetCursor(TCursor::crHourGlass); }
    ~THourGlass() { Screen->SetCursor(previous_); }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    TCursor previous_;
};

// The field takes the focus back when its check fails (if it can).
template <class Check> void RefocusOnFailure(TWinControl& field, Check check) {
    try {
        check();
    } catch (...) {
        // The focus moves before the rethrow, and the original exception goes on unchanged, so the
        // calling handler still stops.
        if (field.CanFocus())
            field.SetFocus();
        throw;
    }
}

} // namespace

TfrmConfOper::TfrmConfOper(TComponent* owner, std::string name)
    : TfrmRotiGeral(owner, std::move(name)) {
    SetCaption("Atendimento");
    SetScreenCode("ATE01503");
    SetHelpFile("Atehelp.hlp");
    SetHelpContext(10101503);
    SetBounds(0, 0, 330, 150);
    msgPadrao->SetCatalog("msgPadrao_ATE01503");

    // Members of a group; the stored credential never comes to the desktop, so the query
    // keeps the field and always reads it empty.
    qryOperador = &Make<TADOIBQuery>("qryOperador");
    // The group condition applies to both uses of the query. P_TCDOPERADOR = 'T' switches the code
    // condition off and lists the whole group; with another value, only the row whose CDOPERADOR
    // equals P_CDOPERADOR can match.
    for (const char* line :
         {"SELECT O.CDOPERADOR, O.NMOPERADOR, '' AS CDSENHOPER",
          "FROM OPERADOR O, GRUPOPER G, OPERGRUPOP OG",
          "WHERE (O.CDOPERADOR = OG.CDOPERADOR) AND (OG.CDGRUPOPER = G.CDGRUPOPER)",
          "AND (G.CDGRUPOPER = :P_CDGRUPOPER)",
          "AND ((:P_TCDOPERADOR = 'T')OR(:P_CDOPERADOR = O.CDOPERADOR))", "ORDER BY O.CDOPERADOR"})
        qryOperador->SQL.Add(line);
    TField& code = qryOperador->AddField("CDOPERADOR", FieldKind::Text, 12);
    code.SetDisplayLabel("Código");
    code.SetDisplayWidth(16);
    qryOperador->AddField("NMOPERADOR", FieldKind::Text, 40).SetDisplayLabel("Nome");
    qryOperador->AddField("CDSENHOPER", FieldKind::Text, 255).SetVisible(false);
    dtsOperador = &Make<TDataSource>("dtsOperador");
    dtsOperador->SetDataSet(qryOperador);

    Label1 = &Make<TLabel>("Label1");
    Label1->SetParent(this);
    Label1->SetCaption("Operador");
    Label1->Font().SetBold(true);
    Label1->SetBounds(8, 36, 60, 13);
    medCdOperador = &Make<TMaskEdit>("medCdOperador");
    medCdOperador->SetParent(this);
    medCdOperador->SetBounds(8, 52, 97, 21);
    medCdOperador->SetMaxLength(12);
    medCdOperador->SetColor(clInfoBk);
    medCdOperador->SetTabOrder(0);
    medCdOperador->OnChange = [this](TComponent* s) { medCdOperadorChange(s); };
    medCdOperador->OnExit = [this](TComponent* s) { medCdOperadorExit(s); };
    Label1->SetFocusControl(medCdOperador);

    btpPesqOper = &Make<TBtnPesquisa>("btpPesqOper");
    btpPesqOper->SetParent(this);
    btpPesqOper->SetBounds(106, 52, 21, 21);
    btpPesqOper->SetHint("Pesquisar");
    btpPesqOper->SetAssociate(medCdOperador);
    btpPesqOper->SetTitle("Operador");
    btpPesqOper->SetDataSource(dtsOperador);
    btpPesqOper->SetEmptyError(
        "Não há operador cadastrado com permissão para realizar esta operação.");
    // The same query serves the typed code and the search list, so it is reopened for the whole
    // group before a search; otherwise the list would hold just the operator looked up last.
    btpPesqOper->OnBeforePesq = [this](TComponent* s) { btpPesqOperBeforePesq(s); };
    btpPesqOper->OnAfterPesq = [this](TComponent* s) { btpPesqOperAfterPesq(s); };

    edtNmOper = &Make<TEdit>("edtNmOper");
    edtNmOper->SetParent(this);
    edtNmOper->SetBounds(130, 52, 190, 21);
    // The name is display only: it is filled from the query row and takes no typing and no tab
    // stop, so Tab goes from the code (0) to the password (1).
    edtNmOper->SetEnabled(false);
    edtNmOper->SetTabStop(false);
    edtNmOper->SetColor(clBtnFace);

    Label2 = &Make<TLabel>("Label2");
    Label2->SetParent(this);
    Label2->SetCaption("Senha");
    Label2->Font().SetBold(true);
    Label2->SetBounds(8, 80, 60, 13);
    edtSenha = &Make<TMaskEdit>("edtSenha");
    edtSenha->SetParent(this);
    edtSenha->SetBounds(8, 96, 119, 21);
    edtSenha->SetPasswordChar(U'*');
    edtSenha->SetTabOrder(1);
    Label2->SetFocusControl(edtSenha);
}

TfrmConfOper::~TfrmConfOper() {
    // A newer dialog may already have taken over frmConfOper, since closing clears boIdCriado
    // before the old form is destroyed. The test keeps the old form's destruction from wiping the
    // state of the new one.
    if (frmConfOper == this) {
        frmConfOper = nullptr;
        boIdCriado = false;
    }
}

void TfrmConfOper::AbreOperador(const std::string& all, const std::string& code) {
    qryOperador->ParamByName("P_TCDOPERADOR").SetAsString(all);
    qryOperador->ParamByName("P_CDOPERADOR").SetAsString(code);
    qryOperador->ParamByName("P_CDGRUPOPER").SetAsString(stGrupOper);
    qryOperador->Open();
}

void TfrmConfOper::FormCreate(TComponent* sender) {
    TfrmRotiGeral::FormCreate(sender);
    // The code from Operador() is offered as a default if that operator belongs to the group;
    // otherwise both fields start empty and a code has to be entered.
    AbreOperador("", Operador());
    if (!qryOperador->IsEmpty()) {
        medCdOperador->SetText(qryOperador->FieldByName("CDOPERADOR").AsString());
        edtNmOper->SetText(qryOperador->FieldByName("NMOPERADOR").AsString());
    } else {
        medCdOperador->Clear();
        edtNmOper->Clear();
    }
}

// A name belongs to the code it was looked up for, so an edit of the code drops it until the next
// check or search. Code that sets both fields therefore writes the code first and the name last.
void TfrmConfOper::medCdOperadorChange(TComponent*) {
    edtNmOper->Clear();
}

// Leaving the field empty is allowed here, so the user can still reach the search button or
// cancel; sbtConfirmaClick insists on a code.
void TfrmConfOper::medCdOperadorExit(TComponent*) {
    Vd_Operador(false);
}

void TfrmConfOper::Vd_Operador(bool required) {
    RefocusOnFailure(*medCdOperador, [&] {
        if (EmptyString(medCdOperador->Text())) {
            if (required)
                MensErro(msgPadrao->Msg("Oper_Deve"));
            // Leaves only the lambda, without an exception, so the focus is not pulled back.
            return;
        }
        // The adjusted text is written back to the field first, so the lookup and the later server
        // call use the same code that the user sees.
        medCdOperador->SetText(Ajusta(medCdOperador->Text(), 12));
        AbreOperador("", medCdOperador->Text());
        if (qryOperador->IsEmpty())
            MensErro(msgPadrao->Msg("Oper_N_cad"));
        edtNmOper->SetText(qryOperador->FieldByName("NMOPERADOR").AsString());
    });
}

void TfrmConfOper::btpPesqOperBeforePesq(TComponent*) {
    AbreOperador("T", "");
}

void TfrmConfOper::btpPesqOperAfterPesq(TComponent*) {
    // With no row there is nothing to copy, and the code typed before the search stays.
    if (qryOperador->IsEmpty())
        return;
    medCdOperador->SetText(qryOperador->FieldByName("CDOPERADOR").AsString());
    edtNmOper->SetText(qryOperador->FieldByName("NMOPERADOR").AsString());
}

// Checks run from local to remote: code, password, connection, then the server. The code is
// checked again because the exit handler accepts an empty one. A failure in one of these steps
// leaves the handler by exception, before the base class's confirm step.
void TfrmConfOper::sbtConfirmaClick(TComponent* sender) {
    Vd_Operador(true);
    if (edtSenha->Text().empty()) {
        edtSenha->SetFocus();
        MensErro(msgPadrao->Msg("Senha_deve"));
    }
    if (!plano.connection)
        throw Exception("The operator confirmation has no server connection");
    Variant answer;
    {
        // The inner block ends the busy animation before the answer is judged, so it is gone when
        // an error message appears.
        TShowAvi busy(this, 1);
        answer = CheckResultServ(
            plano.connection->Call("ConfirmaOperador",
                                   {medCdOperador->Text(), edtSenha->Text(), plano.branch,
                                    plano.airline, plano.flight, plano.segment, plano.date}),
            true, 0);
    }
    const VariantArray& result = answer.AsArray();
    // An empty array counts as a refusal. The flag is set before the base handler runs, so it
    // already holds if that handler closes the form.
    if (!result.empty() && result[0].AsString() == "S") {
        confirmacao_ = true;
        TfrmRotiGeral::sbtConfirmaClick(sender);
        return;
    }
    // Focus, selection and flag come before MensErro because nothing after it runs. With the text
    // selected, the next typing replaces the refused password.
    edtSenha->SetFocus();
    edtSenha->SelectAll();
    confirmacao_ = false;
    // The optional second element is the server's own text and wins over the catalog. For example,
    // {"N", "text"} shows "text", while {"N"} or {"N", ""} shows Sen_Inv.
    const std::string wait = result.size() > 1 ? result[1].AsString() : std::string();
    MensErro(wait.empty() ? msgPadrao->Msg("Sen_Inv") : wait);
}

void TfrmConfOper::sbtCancelClick(TComponent* sender) {
    TfrmRotiGeral::sbtCancelClick(sender);
    // Withdraws an earlier confirmation, so CriaConfOper returns false after a cancel.
    confirmacao_ = false;
    boIdCriado = false;
}

void TfrmConfOper::FormClose(TComponent* sender, TCloseAction& action) {
    TfrmRotiGeral::FormClose(sender, action);
    boIdCriado = false;
}

bool CriaConfOper(const std::string& group, const TConfOperPlano& plano) {
    // Set before the form is created, because FormCreate already opens the query with this group.
    stGrupOper = group;
    {
        // The hourglass covers creation only; its block ends before ShowModal, so the user works
        // in the dialog with the normal cursor.
        THourGlass hourGlass;
        if (!boIdCriado) {
            frmConfOper = &CreateForm<TfrmConfOper>(Application->MainForm());
            boIdCriado = true;
        }
        frmConfOper->plano = plano;
    }
    // The result is read after the dialog has closed, so the form must outlive ShowModal.
    // FormClose clears just the flag, not the pointer.
    TfrmConfOper& dialog = *frmConfOper;
    dialog.ShowModal();
    return dialog.Confirmacao();
}
