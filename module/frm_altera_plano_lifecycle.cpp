// Creation, activation and closing of the main screen.
#include "module/busy_guard.h"
#include "module/display_rule.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/server/server_result.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"

// Runs from the connection's OnBeforeConnect, so host and port are read when a connect starts, not
// when the screen is built.
void TfrmAlteraPlano::netAlteraPlanoVooBeforeConnect(TNetConnection& connection) {
    connection.SetHost(WebURL());
    connection.SetPort(WebPort());
}

// The connection is opened before the rooms' creation steps, so these can already call the server
// through Chama. The commands are set last, from the state the rooms have left.
void TfrmAlteraPlano::FormCreate(TComponent* sender) {
    TfrmPadraoGrid::FormCreate(sender);
    TShowAvi busy(this, 6);
    netAlteraPlanoVoo->Connect();
    // FormClose leaves this flag as it was, so each new screen clears it here. Without that, the
    // first activation of a second screen would skip AtivacaoInicialPagina.
    boActive = false;
    for (TScreenRoom* room : Rooms())
        room->RoomFormCreate();
    HabilitaComandos();
}

// The base's and the rooms' steps run on every activation. Those after the boPrimVez check run
// once per screen, since FormClose sets the flag again.
void TfrmAlteraPlano::FormActivate(TComponent* sender) {
    TfrmPadraoGrid::FormActivate(sender);
    Repaint();
    for (TScreenRoom* room : Rooms())
        room->RoomFormActivate();
    if (!boPrimVez)
        return;

    TShowAvi busy(this, 6);
    if (IsSmallDisplay())
        SetWindowState(TWindowState::wsMaximized);
    const bool branchFree = !ModuFili();
    medFilial->SetEnabled(branchFree);
    lblFilial->SetEnabled(branchFree);
    btpFilial->SetEnabled(branchFree);
    // A branch that is already filled in, for example by PreencheDaOrigem, is kept.
    if (EmptyString(medFilial->Text())) {
        medFilial->SetText(FiliProc());
        edtFilial->SetText(NomeFiliProc());
    }
    if (!boActive)
        AtivacaoInicialPagina();
    // Cleared as the last step: an exception further up leaves it true, and the next activation
    // runs the steps again.
    boPrimVez = false;
}

namespace {
// The route of a row of the originating screen ("REC - SSA"), empty when the row names none.
std::string RotaDaOrigem(TClientDataSet& source) {
    // FindField is used and its result checked because a source set may lack these columns. The
    // route is then empty, and SelecionaTrecho gets no name to look for.
    TField* from = source.FindField("SGBASEORI");
    TField* to = source.FindField("SGBASEDES");
    if (!from || !to || from->AsString().empty() || to->AsString().empty())
        return {};
    return from->AsString() + " - " + to->AsString();
}
} // namespace

// Fills the header from the screen that opened this one. "PROGRAMA" takes branch, date and row
// from that screen; any other context keeps a branch already given and reads the row from
// cdsVoo_Gerados. The exit handlers are called by hand in the order a person would leave the
// fields: airline, flight number, then the whole header.
void TfrmAlteraPlano::PreencheDaOrigem(const std::string& context) {
    if (PlanoEmEdicao()) {
        Dialogs().Message(StandardMessage(TMsgDlgType::mtWarning, kMsgEdicaoPendente, mbOK));
        return;
    }
    TShowAvi busy(this, 6);
    // The header is taken up again: the sets of the plan shown so far close, page 0 comes up.
    panPlaVooCiaEnter(nullptr);
    TClientDataSet* source = nullptr;
    if (context == "PROGRAMA") {
        medFilial->SetText(ComponenteOrigem<TCustomEdit>("medFilial", "um campo de texto").Text());
        edtFilial->SetText(ComponenteOrigem<TCustomEdit>("edtFilial", "um campo de texto").Text());
        // In this context the source has two sets. The row comes from cdsVoo_Atendidos only when
        // its grid has the focus there, otherwise from cdsVooProd.
        TComponent& servedGrid = ComponenteOrigem("dbgVoo_Atendidos");
        const bool served = FormOrigem().ActiveControl() == &servedGrid;
        source = &ComponenteOrigem<TClientDataSet>(served ? "cdsVoo_Atendidos" : "cdsVooProd",
                                                   "um conjunto de dados");
        // DateOf drops the time: a value at 14:30 gives the same day at 00:00.
        depPlanoVoo->SetDate(DateOf(source->FieldByName("DTHRPLAVOOPV").AsDateTime()));
    } else {
        if (EmptyString(medFilial->Text())) {
            medFilial->SetText(FiliProc());
            edtFilial->SetText(NomeFiliProc());
        }
        depPlanoVoo->SetDate(
            ComponenteOrigem<TDateEditPlus>("depProxData", "um campo de data").Date());
        source = &ComponenteOrigem<TClientDataSet>("cdsVoo_Gerados", "um conjunto de dados");
    }
    const std::string route = RotaDaOrigem(*source);
    medSgCia->SetText(source->FieldByName("SGCIA").AsString());
    medSgCiaExit(nullptr);
    medNrVoo->SetText(source->FieldByName("NRVOO").AsString());
    medNrVooExit(nullptr);
    // The segment of the row chosen on the originating screen, the first when it names none.
    SelecionaTrecho(route);
    pgcPadrao->SetFocus();
    panPlaVooCiaExit(nullptr);
}

void TfrmAlteraPlano::AtivacaoInicialPagina() {
    MostraPagina(tshPadrao);
    Repaint();
    boActive = true;
}

// The global pointer is cleared here, so the destructor's comparison with this no longer matches.
// A closed screen destroyed late therefore cannot wipe the pointer of a newer one.
void TfrmAlteraPlano::FormClose(TComponent* sender, TCloseAction& action) {
    netAlteraPlanoVoo->Disconnect();
    boStCriado = false;
    frmAlteraPlano = nullptr;
    // The next screen is a new one: its first activation runs again.
    boPrimVez = true;
    TfrmPadraoGrid::FormClose(sender, action);
}

void TfrmAlteraPlano::dbgPadraoKeyPress(TComponent* sender, char32_t& key) {
    TfrmPadraoGrid::dbgPadraoKeyPress(sender, key);
    FiltraTeclaPrevPax(key);
}

// The rooms' way to the server: the raw answer of the call passes through CheckResultServ before
// the caller gets it.
Variant TfrmAlteraPlano::Chama(const std::string& method, const std::vector<TCallArg>& args) {
    return CheckResultServ(netAlteraPlanoVoo->Call(method, args), true, 0);
}

// frmOrig may point to a form that has since been destroyed, so it is only compared with the forms
// Screen lists and dereferenced after a match. A null pointer ends in the same exception.
TForm& FormOrigem() {
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i) == frmOrig && frmOrig)
            return *frmOrig;
    throw Exception("A tela que abriu a alteração do plano de vôo já foi fechada. Abra o plano de "
                    "novo a partir dela ou informe a chave do plano no cabeçalho.");
}

TComponent& ComponenteOrigem(const std::string& name) {
    TForm& origin = FormOrigem();
    if (TComponent* found = origin.FindComponent(name))
        return *found;
    throw Exception("A tela de origem (" + origin.Name() + ") não tem o componente \"" + name +
                    "\" de que a alteração do plano de vôo precisa.");
}
