// The maintenance commands: their toolbar buttons (placed by the screen's toolbar layout) and
// menu items, all disabled at start.
#include "operations/operations_room.h"

#include "module/frm_altera_plano.h"

// guards_ stays null until Build has run, so the guard methods below must not be called before
// that.
TOperationsRoom::TOperationsRoom(TfrmAlteraPlano& screen) : TScreenRoom(screen) {}
TOperationsRoom::~TOperationsRoom() = default;

// The order matters: cdsServFatur gets its field and is entered in guarded before the guards are
// built, because their constructor throws if a required part is null. The data set pointers are
// copied here, so the screen must have created those sets by now.
void TOperationsRoom::Build() {
    cdsServFatur = &frm.Make<TClientDataSet>("cdsServFatur");
    TMaintenanceGuards::DefineServFatur(*cdsServFatur);
    TGuardScreen guarded;
    guarded.form = &frm;
    guarded.connection = frm.netAlteraPlanoVoo;
    guarded.catalog = frm.msgPadrao;
    guarded.cdsParamComisAux = frm.cdsParamComisAux;
    guarded.cdsPrevisaoPax = frm.cdsPrevisaoPax;
    guarded.cdsServPlano = frm.cdsServPlano;
    guarded.cdsPlanoVoo = frm.cdsPlanoVoo;
    guarded.cdsServFatur = cdsServFatur;
    guarded.cdsCompanhia = frm.cdsCompanhia;
    // The header is read through callbacks, so a guard sees what the fields hold when it runs and
    // not what they held at build time.
    guarded.branch = [this] { return frm.medFilial->Text(); };
    guarded.planDate = [this] { return frm.depPlanoVoo->Date(); };
    guarded.flight = [this] { return frm.medNrVoo->Text(); };
    guarded.segment = [this] {
        TVOOTRECHO* segment = frm.TrechoSelecionado();
        // With no segment selected the guards receive an empty string instead of following a null
        // pointer.
        return segment ? segment->CDTRECHO : std::string();
    };
    guards_ = std::make_unique<TMaintenanceGuards>(std::move(guarded));

    // Items start disabled, so a command stays unavailable until HabilitaComando or the screen
    // enables it; the separator is the exception and is enabled right below.
    auto item = [this](const char* name, const char* caption) {
        TMenuItem* i = &frm.Make<TMenuItem>(name);
        i->SetCaption(caption);
        i->SetEnabled(false);
        return i;
    };
    mnuSepManutencao = item("mnuSepManutencao", "-");
    mnuSepManutencao->SetEnabled(true);
    mnuExcluiVoo = item("mnuExcluiVoo", "E&xcluir Vôo");
    mnuCancelClass = item("mnuCancelClass", "Cance&la Classe");
    mnuCancelServ = item("mnuCancelServ", "Cancela Se&rviço");
    mnuRegerarPlanodeVoo = item("mnuRegerarPlanodeVoo", "Re&gerar Serviços do Plano de Vôo");
    frm.mnuManutencao->Add(mnuSepManutencao);
    // The order of this list is the order in the menu, after the separator.
    for (TMenuItem* entry : {mnuExcluiVoo, mnuCancelClass, mnuCancelServ, mnuRegerarPlanodeVoo})
        frm.mnuManutencao->Add(entry);
    mnuExcluiVoo->OnClick = [this](TComponent* s) { sbtExcluiVooClick(s); };
    mnuCancelClass->OnClick = [this](TComponent* s) { frm.sbtCancelClassClick(s); };
    mnuRegerarPlanodeVoo->OnClick = [this](TComponent* s) { mnuRegerarPlanodeVooClick(s); };
    // Each button does what its menu item does and follows it (the base's toolbar).
    sbtExcluiVoo = frm.AddToolButton("sbtExcluiVoo", "Excluir Vôo", mnuExcluiVoo);
    sbtCancelClass = frm.AddToolButton("sbtCancelClass", "Cancelar Classe", mnuCancelClass);
    sbtCancelServ = frm.AddToolButton("sbtCancelServ", "Cancelar Serviço", mnuCancelServ);
    sbtRegeraPlano = frm.AddToolButton("sbtRegeraPlano", "Regerar Serviços do Plano de Vôo",
                                       mnuRegerarPlanodeVoo);
}

// Goes through the screen rather than calling SetEnabled on the item, so that the toolbar button
// changes with it.
void TOperationsRoom::HabilitaComando(TMenuItem* entry, bool enabled) {
    frm.SetCommandEnabled(entry, enabled);
}
bool TOperationsRoom::Vd_PeriodoFaturamento(TClientDataSet* dataSet) {
    return guards_->Vd_PeriodoFaturamento(dataSet);
}

void TOperationsRoom::verificaNFsGeradas(bool currentClassOnly) {
    guards_->verificaNFsGeradas(currentClassOnly);
}

void TOperationsRoom::ValidaServFat() {
    guards_->ValidaServFat();
}
