// The services page.
#include "services/services_page.h"

#include "module/frm_altera_plano.h"
#include "module/host/login.h"
#include "platform/data/field.h"

void TServicesPage::Build() {
    tshServico = &frm.Make<TTabSheet>("tshServico");
    tshServico->SetCaption("Serviço");
    tshServico->SetPageControl(frm.pgcPadrao);
    mnuServico = &frm.Make<TMenuItem>("mnuServico");
    mnuServico->SetCaption("&Serviço");
    frm.mnuOperacao->Insert(tshServico->PageIndex(), mnuServico);
    mnuServico->OnClick = [this](TComponent* s) { mnuServicoClick(s); };
}

void TServicesPage::RoomFormCreate() {
    for (const char* name : {"VRPRURESESP", "VRPRUDOLSESP", "VRPRUSBYSP"})
        frm.cdsServPlano->FieldByName(name).SetTag(1);
    frm.cdsParamComis->SetData(frm.Chama("GetParamComis", {FiliProc()}));
}

void TServicesPage::RoomFormActivate() {
    frm.cdsServPlano->FieldByName("CDARVSERV").SetEditMask(DBPict(0));
    frm.cdsPesqCadServico->FieldByName("CDARVSERV").SetEditMask(DBPict(0));
}

void TServicesPage::mnuServicoClick(TComponent*) {
    frm.MostraPagina(tshServico);
}
