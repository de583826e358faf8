// The maintenance commands: their toolbar buttons (placed by the screen's toolbar layout) and
// menu items, all disabled at start.
#include "operations/operations_room.h"

#include "module/frm_altera_plano.h"

TOperationsRoom::TOperationsRoom(TfrmAlteraPlano& screen) : TScreenRoom(screen) {}
TOperationsRoom::~TOperationsRoom() = default;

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
    guarded.cdsServFatur = cdsServFatur;
    guarded.cdsCompanhia = frm.cdsCompanhia;
    guarded.branch = [this] { return frm.medFilial->Text(); };
    guarded.planDate = [this] { return frm.depPlanoVoo->Date(); };
    guarded.flight = [this] { return frm.medNrVoo->Text(); };
    guarded.segment = [this] {
        TVOOTRECHO* segment = frm.TrechoSelecionado();
        return segment ? segment->CDTRECHO : std::string();
    };
    guards_ = std::make_unique<TMaintenanceGuards>(std::move(guarded));

    auto button = [this](const char* name, const char* hint) {
        TButtonFlat* b = &frm.Make<TButtonFlat>(name);
        b->SetParent(frm.panMenu);
        b->SetHint(hint);
        b->SetShowHint(true);
        b->SetEnabled(false);
        return b;
    };
    sbtExcluiVoo = button("sbtExcluiVoo", "Excluir Vôo");
    sbtCancelClass = button("sbtCancelClass", "Cancelar Classe");
    sbtCancelServ = button("sbtCancelServ", "Cancelar Serviço");
    sbtRegeraPlano = button("sbtRegeraPlano", "Regerar Serviços do Plano de Vôo");

    auto item = [this](const char* name, const char* caption) {
        TMenuItem* i = &frm.Make<TMenuItem>(name);
        i->SetCaption(caption);
        return i;
    };
    mnuSepManutencao = item("mnuSepManutencao", "-");
    mnuExcluiVoo = item("mnuExcluiVoo", "E&xcluir Vôo");
    mnuCancelClass = item("mnuCancelClass", "Cance&la Classe");
    mnuCancelServ = item("mnuCancelServ", "Cancela Se&rviço");
    mnuRegerarPlanodeVoo = item("mnuRegerarPlanodeVoo", "Re&gerar Serviços do Plano de Vôo");
    frm.mnuManutencao->Add(mnuSepManutencao);
    mnuCancelClass->OnClick = [this](TComponent* s) { frm.sbtCancelClassClick(s); };
    // Each button does what its menu item does, whatever handler the item carries by then.
    for (auto [entry, b] : {std::pair{mnuExcluiVoo, sbtExcluiVoo},
                            {mnuCancelClass, sbtCancelClass},
                            {mnuCancelServ, sbtCancelServ},
                            {mnuRegerarPlanodeVoo, sbtRegeraPlano}}) {
        frm.mnuManutencao->Add(entry);
        entry->SetEnabled(false);
        b->OnClick = [entry = entry](TComponent* s) {
            if (entry->OnClick)
                entry->OnClick(s);
        };
    }
}

void TOperationsRoom::HabilitaComando(TMenuItem* entry, bool enabled) {
    entry->SetEnabled(enabled);
    TSpeedButton* button = entry == mnuExcluiVoo           ? sbtExcluiVoo
                           : entry == mnuCancelClass       ? sbtCancelClass
                           : entry == mnuCancelServ        ? sbtCancelServ
                           : entry == mnuRegerarPlanodeVoo ? sbtRegeraPlano
                                                           : frm.ButtonOf(entry);
    if (button)
        button->SetEnabled(enabled);
}

bool TOperationsRoom::Vd_PeriodoFaturamento(TClientDataSet* dataSet) {
    return guards_->Vd_PeriodoFaturamento(dataSet);
}

void TOperationsRoom::verificaNFsGeradas(bool currentClassOnly) {
    guards_->verificaNFsGeradas(currentClassOnly);
}

void TOperationsRoom::ValidaServFat() { guards_->ValidaServFat(); }
