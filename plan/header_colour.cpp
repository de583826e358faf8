// The header's look: airline, flight and segment coloured by the flight's situation, the
// segment's supply and service flags on page 2, and the header locked under a pending edit.
#include "module/frm_altera_plano.h"
#include "module/host/login.h"
#include "platform/data/field.h"
#include "platform/ui/label.h"

void TPlanRoom::ColoreVooTrecho() {
    if (cbbTrecho->Items().Count() == 0) {
        medSgCia->Font().SetColor(clWindowText);
    } else {
        const std::string situation = cdsPlanoVoo->FieldByName("IDSITABASPV").AsString();
        if (situation == "1")
            medSgCia->Font().SetColor(clBlue); // pending
        else if (situation == "2")
            medSgCia->Font().SetColor(clGreen); // served
        else if (situation == "3")
            medSgCia->Font().SetColor(clRed); // cancelled
        else if (situation == "4")
            medSgCia->Font().SetColor(clAqua); // cancelled with charge
    }
    medNrVoo->Font().SetColor(medSgCia->Font().Color());
    cbbTrecho->Font().SetColor(medSgCia->Font().Color());

    // The flags of the chosen segment: its row becomes the segments' current one (the list's
    // fill leaves the last row current).
    if (TVOOTRECHO* segment = TrechoSelecionado(); segment && cdsVooTrecho->Active())
        cdsVooTrecho->Locate("CDTRECHO", segment->CDTRECHO);
    const std::string flags = cdsVooTrecho->FieldByName("IDABASATEN").AsString();
    frm.chbAbast->SetChecked(flags == "1" || flags == "3");
    frm.chbAtend->SetChecked(flags == "2" || flags == "3");
}

bool TPlanRoom::PlanoEmEdicao() const {
    return cdsPrevisaoPax->Editing() || cdsServPlano->Editing() || cdsPlanoVoo->Editing() ||
           (frm.dtsPadrao->DataSet() && frm.dtsPadrao->DataSet()->Editing());
}

void TPlanRoom::TravaCabecalho(bool enabled, bool branch) {
    panPlaVooCia->SetEnabled(enabled);
    for (TControl* control : std::initializer_list<TControl*>{
             depPlanoVoo, lblDtPlan, medSgCia, btpCia, medNrVoo, btpVoo, cbbTrecho, lblCia})
        control->SetEnabled(enabled);
    for (TControl* control : std::initializer_list<TControl*>{medFilial, btpFilial, lblFilial})
        control->SetEnabled(branch);
}
