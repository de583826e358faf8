// The equipment change dialog: the plan's services beside the new configuration's, a delivery
// pick list for the new ones, confirm or refuse.
#include "flight/frm_troca_equip.h"

#include "contract/flight.h"
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "module/server_error_rule.h"
#include "platform/ui/keys.h"

namespace {

// Lays out two grids side by side, loads them from the server when the dialog is first activated,
// and hands the operator's answer back to the flight screen. FormCreate clears boActive and
// FormActivate sets it only once everything has loaded; confirming depends on it. The answer
// travels through frm_: boConfirma tells whether the operator agreed and escolhasDelivery holds
// the picked numbers, both stored before the inherited button handlers run. FormClose then clears
// the screen's pointer to the dialog.
void AddColumn(TDBGrid& grid, const char* field, const char* caption, int width) {
    TColumn& column = grid.Columns().Add();
    column.SetFieldName(field);
    column.Title().SetCaption(caption);
    column.SetWidth(width);
}

// The fields come from the packet's definition, so the set has the names, kinds and sizes declared
// there and follows a change made in the contract.
void FieldsOf(TClientDataSet& cds, const contract::Packet& packet) {
    for (const contract::Field& f : packet.fields)
        cds.AddField(f.name, f.kind, f.size);
}

} // namespace

TfrmTrocaEquip::TfrmTrocaEquip(TComponent* owner, TfrmAlteraPlano& screen)
    : TfrmRotiGeral(owner, "frmTrocaEquip"), frm_(screen) {
    SetCaption("Troca de Equipamento/Prefixo");
    SetScreenCode("ATE01501");
    SetHelpContext(10101501);
    msgPadrao->SetCatalog("msgPadrao_ATE01501");

    cdsNovoServ = &Make<TClientDataSet>("cdsNovoServ");
    FieldsOf(*cdsNovoServ, contract::NovoServ);
    cdsNrDelivery = &Make<TClientDataSet>("cdsNrDelivery");
    FieldsOf(*cdsNrDelivery, contract::NrDelivery);
    cdsServAnt = &Make<TClientDataSet>("cdsServAnt");
    FieldsOf(*cdsServAnt, contract::ServAnt);
    // The fields must already exist, so this comes after FieldsOf. It keeps the description of an
    // existing service from being edited in the grid.
    cdsServAnt->FieldByName("DSSERVICO").SetReadOnly(true);
    dtsNovoServ = &Make<TDataSource>("dtsNovoServ");
    dtsNovoServ->SetDataSet(cdsNovoServ);
    dtsServAnt = &Make<TDataSource>("dtsServAnt");
    dtsServAnt->SetDataSet(cdsServAnt);

    // Takes the member pointers by reference and fills them in. The names are read in the order
    // panel, bar, title; the bar is aligned to the top so that the grid added later gets the rest
    // of the panel.
    auto titled = [this](TPanel*& panel, TPanel*& bar, TLabel*& title, const char* names[3],
                         const char* caption, TAlign align) {
        panel = &Make<TPanel>(names[0]);
        panel->SetParent(this);
        panel->SetAlign(align);
        bar = &Make<TPanel>(names[1]);
        bar->SetParent(panel);
        bar->SetAlign(TAlign::alTop);
        title = &Make<TLabel>(names[2]);
        title->SetParent(bar);
        title->SetCaption(caption);
        title->Font().SetBold(true);
    };
    const char* left[3] = {"Panel1", "Panel3", "lblServAnterior"};
    const char* right[3] = {"Panel2", "Panel4", "lblNovoServ"};
    titled(Panel1, Panel3, lblServAnterior, left, "Serviços existentes", TAlign::alLeft);
    Panel1->SetBounds(0, 40, 380, 300);
    // Created between the two panels on purpose: a splitter resizes the neighbour it is aligned
    // against, here the left panel, and the right panel takes the remaining width.
    Splitter1 = &Make<TSplitter>("Splitter1");
    Splitter1->SetParent(this);
    Splitter1->SetAlign(TAlign::alLeft);
    titled(Panel2, Panel4, lblNovoServ, right, "Novos serviços", TAlign::alClient);

    dbgServAnt = &Make<TDBGrid>("dbgServAnt");
    dbgServAnt->SetParent(Panel1);
    dbgServAnt->SetAlign(TAlign::alClient);
    dbgServAnt->SetColor(clInfoBk);
    dbgServAnt->SetDataSource(dtsServAnt);
    AddColumn(*dbgServAnt, "NRDELIVERY", "Delivery", 60);
    AddColumn(*dbgServAnt, "DSSERVICO", "Serviço", 300);
    dbgNovoServ = &Make<TDBGrid>("dbgNovoServ");
    dbgNovoServ->SetParent(Panel2);
    dbgNovoServ->SetAlign(TAlign::alClient);
    dbgNovoServ->SetColor(clInfoBk);
    dbgNovoServ->SetDataSource(dtsNovoServ);
    // Must stay the first column: FormActivate fills the pick list of Columns()[0], and
    // dbgNovoServColExit checks against that same list.
    AddColumn(*dbgNovoServ, "NRDELIVERY", "Delivery", 60);
    AddColumn(*dbgNovoServ, "DSSERVICO", "Serviço", 300);
    dbgNovoServ->OnColExit = [this](TComponent* s) { dbgNovoServColExit(s); };
}

void TfrmTrocaEquip::FormCreate(TComponent* sender) {
    TfrmRotiGeral::FormCreate(sender);
    boActive = false;
}

// A form can be activated many times, for instance when a message over it closes, so boActive
// limits the loading to one success. After a failure it stays false and the next activation tries
// again.
void TfrmTrocaEquip::FormActivate(TComponent*) {
    if (boActive)
        return;
    TClientDataSet& row = *frm_.cdsPlanoVoo;
    auto value = [&row](const char* field) { return row.FieldByName(field).AsVariant(); };
    ActiveShowAvi(this, 1);
    try {
        // Only GetNovoServ has its errors passed through the server error rule, with this dialog's
        // own catalog. Errors from the later calls go straight to the outer handler.
        try {
            cdsNovoServ->SetData(
                frm_.Chama("GetNovoServ",
                           {value("CDFILIAL"), value("CDCIA"), value("NRVOO"), value("CDTRECHO"),
                            value("DTHRPLAVOOPV"), frm_.cdsMischand->Data()}));
        } catch (...) {
            TServerErrorCall call;
            call.catalog = msgPadrao;
            call.hideBusy = [] { DeactiveShowAvi(); };
            ApplyServerErrorRule(std::current_exception(), call);
        }
        // These two calls take four values without the branch, unlike GetNovoServ, which starts
        // with CDFILIAL.
        const std::vector<TCallArg> key = {value("CDCIA"), value("NRVOO"), value("CDTRECHO"),
                                           value("DTHRPLAVOOPV")};
        cdsNrDelivery->SetData(frm_.Chama("GetNrDelivery", key));
        TStringList& picks = dbgNovoServ->Columns()[0].PickList();
        // An earlier activation may have failed after filling the list; without this its numbers
        // would appear twice.
        picks.Clear();
        for (cdsNrDelivery->First(); !cdsNrDelivery->Eof(); cdsNrDelivery->Next())
            picks.Add(cdsNrDelivery->FieldByName("NRDELIVERY").AsString());
        // The loop leaves the set past its last row, so it is put back on the first.
        cdsNrDelivery->First();
        cdsServAnt->SetData(frm_.Chama("GetServAnt", key));
    } catch (...) {
        // The error rule may already have hidden the busy display through hideBusy, so it is
        // closed only if one is still open.
        if (ShowAviDepth() > 0)
            DeactiveShowAvi();
        throw;
    }
    DeactiveShowAvi();
    boActive = true;
}

// Checks a number typed by hand when the cell is left. Other columns, a set that is not being
// edited and an empty number are let through.
void TfrmTrocaEquip::dbgNovoServColExit(TComponent*) {
    const int column = dbgNovoServ->SelectedIndex();
    if (column < 0 || column >= dbgNovoServ->Columns().Count() ||
        dbgNovoServ->Columns()[column].FieldName() != "NRDELIVERY" || !cdsNovoServ->Editing())
        return;
    const std::string number = cdsNovoServ->FieldByName("NRDELIVERY").AsString();
    if (number.empty())
        return;
    // Compared as text with the entries made from NRDELIVERY, so the number has to be written as
    // it is in the list.
    if (dbgNovoServ->Columns()[0].PickList().IndexOf(number) < 0)
        MensErro(msgPadrao->Msg("delivery_erro"));
}

void TfrmTrocaEquip::sbtConfirmaClick(TComponent* sender) {
    if (!boActive) { // nothing was shown: it cannot be confirmed blind
        sbtCancelClick(sender);
        return;
    }
    // A number picked in the current row may still be pending. Posting it first puts it among the
    // rows that EscolhasDelivery reads.
    if (cdsNovoServ->Editing())
        cdsNovoServ->Post();
    frm_.escolhasDelivery = EscolhasDelivery();
    frm_.boConfirma = true;
    TfrmRotiGeral::sbtConfirmaClick(sender);
}

void TfrmTrocaEquip::sbtCancelClick(TComponent* sender) {
    frm_.boConfirma = false;
    TfrmRotiGeral::sbtCancelClick(sender);
}

// The screen must not keep a pointer to a dialog that is closing, so both marks of its existence
// are cleared before the inherited close.
void TfrmTrocaEquip::FormClose(TComponent* sender, TCloseAction& action) {
    frm_.boIdCriado = false;
    frm_.frmTrocaEquip = nullptr;
    TfrmRotiGeral::FormClose(sender, action);
}

// Passes only Ctrl+Enter to the inherited handler, and only with no other modifier held. Other
// keys do not trigger the base form's shortcuts.
void TfrmTrocaEquip::FormKeyDown(TComponent* sender, int& key, TShiftState shift) {
    if (key == VK_RETURN && shift == ssCtrl)
        TfrmRotiGeral::FormKeyDown(sender, key, shift);
}

// Empty on purpose as an override: the base form's handling of typed characters does not run in
// this dialog.
void TfrmTrocaEquip::FormKeyPress(TComponent*, char32_t&) {}

// Gives one entry for each new service, in row order. Services without a number yield a null entry
// instead of being skipped, so position still identifies the service: \"12\", empty, \"7\" become
// 12, null, 7.
std::vector<Variant> TfrmTrocaEquip::EscolhasDelivery() {
    std::vector<Variant> numbers;
    // When the dialog never finished loading, the result is an empty list.
    if (!boActive || !cdsNovoServ->Active())
        return numbers;
    for (cdsNovoServ->First(); !cdsNovoServ->Eof(); cdsNovoServ->Next()) {
        const std::string text = cdsNovoServ->FieldByName("NRDELIVERY").AsString();
        numbers.push_back(text.empty() ? Variant() : Variant(std::stod(text)));
    }
    return numbers;
}
