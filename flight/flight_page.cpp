// The flight page: its controls, and the pieces the header drives (the prefix and equipment
// searches follow the flight number; the flags show the chosen segment's).
#include "flight/flight_page.h"

#include "module/frm_altera_plano.h"

void TFlightPage::Build() {
    tshTrocaPref = &frm.Make<TTabSheet>("tshTrocaPref");
    tshTrocaPref->SetCaption("Troca de Prefixo e Horário / Cancelamento");
    tshTrocaPref->SetPageControl(frm.pgcPadrao);
    mnuTrocaPref = &frm.Make<TMenuItem>("mnuTrocaPref");
    mnuTrocaPref->SetCaption("&Troca de Prefixo e Horário/Cancelamento");
    frm.mnuOperacao->Insert(tshTrocaPref->PageIndex(), mnuTrocaPref);
    mnuTrocaPref->OnClick = [this](TComponent* s) { mnuTrocaPrefClick(s); };

    btnPesqEquip = &frm.Make<TBtnPesquisa>("btnPesqEquip");
    btnPesqEquip->SetParent(tshTrocaPref);
    btnPesqEquip->SetTitle("Equipamento");
    btnPesqEquip->SetBounds(120, 24, 21, 21);
    btnPesqPrefixo = &frm.Make<TBtnPesquisa>("btnPesqPrefixo");
    btnPesqPrefixo->SetParent(tshTrocaPref);
    btnPesqPrefixo->SetTitle("Prefixo");
    btnPesqPrefixo->SetBounds(120, 64, 21, 21);
    grbCaracteristica = &frm.Make<TGroupBox>("grbCaracteristica");
    grbCaracteristica->SetParent(tshTrocaPref);
    grbCaracteristica->SetCaption("Característica");
    grbCaracteristica->Font().SetBold(true);
    grbCaracteristica->SetBounds(420, 8, 200, 60);
    chbAbast = &frm.Make<TCheckBox>("chbAbast");
    chbAbast->SetParent(grbCaracteristica);
    chbAbast->SetCaption("Abastecimento");
    chbAbast->SetBounds(8, 16, 100, 17);
    chbAbast->SetEnabled(false);
    chbAtend = &frm.Make<TCheckBox>("chbAtend");
    chbAtend->SetParent(grbCaracteristica);
    chbAtend->SetCaption("Atendimento");
    chbAtend->SetBounds(8, 36, 100, 17);
    chbAtend->SetEnabled(false);

    BuildQueries();
    BuildControls();
    TClientDataSet& cds = *frm.cdsPlanoVoo;
    cds.AfterScroll = [this](TClientDataSet& s) { cdsPlanoVooAfterScroll(s); };
    cds.AfterCancel = [this](TClientDataSet& s) { cdsPlanoVooAfterCancel(s); };
    cds.BeforePost = [this](TClientDataSet& s) { cdsPlanoVooBeforePost(s); };
    cds.AfterPost = [this](TClientDataSet& s) { cdsPlanoVooAfterPost(s); };
    // The row as read when its edit begins: the old aircraft, and what a reconfiguration
    // sends as the flight data it was asked for.
    cds.AfterEdit = [this](TClientDataSet& s) {
        lidos_.clear();
        for (int i = 0; i < s.FieldCount(); ++i)
            lidos_[s.Fields(i).FieldName()] = s.Fields(i).AsVariant();
        rdbCancelado->SetEnabled(false);
        rdbCancCob->SetEnabled(false);
    };
}

void TFlightPage::mnuTrocaPrefClick(TComponent*) {
    frm.MostraPagina(tshTrocaPref);
}
