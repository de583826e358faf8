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

void TPlanRoom::panPlaVooCiaEnter(TComponent*) {
    frm.dtsPadrao->SetDataSet(cdsPrevisaoPax);
    frm.pgcPadrao->SetActivePage(frm.tshPadrao);
    for (TClientDataSet* cds : {cdsPrevisaoPax, cdsServPlano, cdsPlanoVoo, cdsLogPrevPax})
        cds->Close();
    // The plan's sets are closed: no flight deletion, and the page items follow the list.
    frm.HabilitaComandos();
}

void TPlanRoom::panPlaVooCiaExit(TComponent*) {
    vd_Filial(true);
    const bool flight = !EmptyString(medNrVoo->Text());
    frm.btnPesqPrefixo->SetEnabled(flight);
    frm.btnPesqEquip->SetEnabled(flight);
    if (depPlanoVoo->Date() == 0) {
        if (depPlanoVoo->CanFocus())
            depPlanoVoo->SetFocus();
        MensErro(frm.msgPadrao->Msg("Data_Deve"));
    }
    Vd_CdCia(true);
    Vd_NrVoo(true, false);
    if (TVOOTRECHO* segment = TrechoSelecionado()) {
        TShowAvi busy(&frm, 6);
        TSegmentKey key(*segment);
        const Variant plan = frm.Chama("GetDados", key.Args());
        cdsPrevisaoPax->SetData(plan[0]);
        cdsPlanoVoo->SetData(plan[1]);
    }
    frm.HabilitaComandos();
    ColoreVooTrecho();
}

void TPlanRoom::pgcPadraoChange(TComponent*) {
    const int page = frm.pgcPadrao->ActivePageIndex();
    frm.mnuPrevPax->SetChecked(page == 0);
    frm.mnuServico->SetChecked(page == 1);
    frm.mnuTrocaPref->SetChecked(page == 2);
    TClientDataSet* const sets[] = {cdsPrevisaoPax, cdsServPlano, cdsPlanoVoo};
    if (page < 0 || page > 2)
        return;
    frm.dtsPadrao->SetDataSet(sets[page]);
    if (page == 0 || EmptyString(medSgCia->Text()))
        return;
    TVOOTRECHO* segment = TrechoSelecionado();
    if (!segment) {
        sets[page]->Close();
        return;
    }
    TShowAvi busy(&frm, 6);
    TSegmentKey key(*segment);
    sets[page]->SetData(frm.Chama(page == 1 ? "GetServPlano" : "GetPlanoVoo", key.Args()));
}

Variant TPlanRoom::DataPlano() const {
    const TDateTime date = depPlanoVoo->Date();
    return date == 0 ? Variant() : Variant::FromDateTime(date);
}
