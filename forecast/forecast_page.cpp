// The forecast page: built on the base screen's page and grid.
#include "forecast/forecast_page.h"

#include "module/frm_altera_plano.h"

void TForecastPage::Build() {
    frm.tshPadrao->SetCaption("Previsão de Pax");
    frm.dtsPadrao->SetDataSet(frm.cdsPrevisaoPax);
    mnuPrevPax = &frm.Make<TMenuItem>("mnuPrevPax");
    mnuPrevPax->SetCaption("&Previsão de Pax");
    frm.mnuOperacao->Insert(frm.tshPadrao->PageIndex(), mnuPrevPax);
    mnuPrevPax->OnClick = [this](TComponent* s) { mnuPrevPaxClick(s); };
}

void TForecastPage::mnuPrevPaxClick(TComponent*) {
    frm.MostraPagina(frm.tshPadrao);
}
