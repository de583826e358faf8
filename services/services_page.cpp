// The services page.
#include "services/services_page.h"

#include "module/frm_altera_plano.h"

void TServicesPage::Build() {
    tshServico = &frm.Make<TTabSheet>("tshServico");
    tshServico->SetCaption("Serviço");
    tshServico->SetPageControl(frm.pgcPadrao);
    mnuServico = &frm.Make<TMenuItem>("mnuServico");
    mnuServico->SetCaption("&Serviço");
    frm.mnuOperacao->Insert(tshServico->PageIndex(), mnuServico);
    mnuServico->OnClick = [this](TComponent* s) { mnuServicoClick(s); };
}

void TServicesPage::mnuServicoClick(TComponent*) {
    frm.MostraPagina(tshServico);
}
