// Entering and leaving the header, and the page change: where the plan of the selected segment
// is loaded and closed.
//
// Without a selected segment there is no key to ask the server with: leaving the header and
// entering the services or flight page then load nothing and leave the plan sets closed.
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"

namespace {
// The selected segment's key, as the variables the plan reads pass by reference.
struct TSegmentKey {
    explicit TSegmentKey(const TVOOTRECHO& segment)
        : branch(segment.CDFILIAL), airline(segment.CDCIA), flight(segment.NRVOO),
          code(segment.CDTRECHO), date(Variant::FromDateTime(segment.DTHRPLAVOOPV)) {}
    std::vector<TCallArg> Args() { return {&branch, &airline, &flight, &code, &date}; }
    Variant branch, airline, flight, code, date;
};
} // namespace

void TfrmAlteraPlano::HabilitaItensPagina() {
    const bool segments = cbbTrecho->Items().Count() > 0;
    for (TMenuItem* item : {mnuPrevPax, mnuServico, mnuTrocaPref})
        item->SetEnabled(segments);
}

void TfrmAlteraPlano::panPlaVooCiaEnter(TComponent*) {
    dtsPadrao->SetDataSet(cdsPrevisaoPax);
    pgcPadrao->SetActivePage(tshPadrao);
    for (TClientDataSet* cds : {cdsPrevisaoPax, cdsServPlano, cdsPlanoVoo, cdsLogPrevPax})
        cds->Close();
    HabilitaComando(mnuExcluiVoo, false);
    HabilitaItensPagina();
}

void TfrmAlteraPlano::panPlaVooCiaExit(TComponent*) {
    vd_Filial(true);
    const bool flight = !EmptyString(medNrVoo->Text());
    btnPesqPrefixo->SetEnabled(flight);
    btnPesqEquip->SetEnabled(flight);
    if (depPlanoVoo->Date() == 0) {
        if (depPlanoVoo->CanFocus())
            depPlanoVoo->SetFocus();
        MensErro(msgPadrao->Msg("Data_Deve"));
    }
    Vd_CdCia(true);
    Vd_NrVoo(true, false);
    if (TVOOTRECHO* segment = TrechoSelecionado()) {
        TShowAvi busy(this, 6);
        TSegmentKey key(*segment);
        const Variant plan = Chama("GetDados", key.Args());
        cdsPrevisaoPax->SetData(plan[0]);
        cdsPlanoVoo->SetData(plan[1]);
    }
    HabilitaItensPagina();
    ColoreVooTrecho();
}

void TfrmAlteraPlano::pgcPadraoChange(TComponent*) {
    const int page = pgcPadrao->ActivePageIndex();
    mnuPrevPax->SetChecked(page == 0);
    mnuServico->SetChecked(page == 1);
    mnuTrocaPref->SetChecked(page == 2);
    TClientDataSet* const sets[] = {cdsPrevisaoPax, cdsServPlano, cdsPlanoVoo};
    if (page < 0 || page > 2)
        return;
    dtsPadrao->SetDataSet(sets[page]);
    if (page == 0 || EmptyString(medSgCia->Text()))
        return;
    TVOOTRECHO* segment = TrechoSelecionado();
    if (!segment) {
        sets[page]->Close();
        return;
    }
    TShowAvi busy(this, 6);
    TSegmentKey key(*segment);
    sets[page]->SetData(Chama(page == 1 ? "GetServPlano" : "GetPlanoVoo", key.Args()));
}
