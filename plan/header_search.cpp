// The header's three searches: branch (the search button's own list over the branch query),
// airline and flight (lists over the server's answers).
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "platform/data/field.h"

void TPlanRoom::btpFilialBeforePesq(TComponent*) {
    // Every branch: an empty code matches them all.
    qryFilial->ParamByName("P_CDFILIAL").SetAsString("");
    qryFilial->Open();
}

void TPlanRoom::btpFilialAfterPesq(TComponent*) {
    medFilial->SetText(qryFilial->FieldByName("CDFILIAL").AsString());
    edtFilial->SetText(qryFilial->FieldByName("NMFILIAL").AsString());
}

void TPlanRoom::btpCiaClick(TComponent*) {
    vd_Filial(true);
    {
        TShowAvi busy(&frm, 1);
        cdsCompanhia->SetData(frm.Chama("GetCompanhia", {"T", medFilial->Text(), DataPlano()}));
    }
    if (Pesquisar(*dtsCompanhia, frm.msgPadrao->Msg("cia"), false, true))
        medSgCia->SetText(cdsCompanhia->FieldByName("SGCIA").AsString());
}

void TPlanRoom::btpVooClick(TComponent*) {
    Vd_CdCia(true);
    // A number typed and not yet checked stays in the field when the list is cancelled.
    const std::string typed = medNrVoo->Text();
    Variant kept = cdsVoo->Active() ? Variant(cdsVoo->FieldByName("NRVOO").AsString())
                                    : Variant(std::string());
    const std::string branch = cdsCompanhia->FieldByName("CDFILIAL").AsString();
    const std::string airline = cdsCompanhia->FieldByName("CDCIA").AsString();
    {
        TShowAvi busy(&frm, 1);
        cdsVoo->SetData(frm.Chama("GetVoo", {branch, airline, "todosvoos", DataPlano()}));
    }
    if (Pesquisar(*dtsVoo, frm.msgPadrao->Msg("voo"), false, true)) {
        medNrVoo->SetText(cdsVoo->FieldByName("NRVOO").AsString());
        TShowAvi busy(&frm, 1);
        cdsVooTrecho->SetData(
            frm.Chama("GetVooTrecho", {cdsVoo->FieldByName("CDFILIAL").AsString(),
                                       cdsVoo->FieldByName("CDCIA").AsString(),
                                       cdsVoo->FieldByName("NRVOO").AsString(), DataPlano()}));
    } else {
        // Back to the flight the set held before the list.
        TShowAvi busy(&frm, 1);
        cdsVoo->SetData(frm.Chama("GetVoo", {branch, airline, &kept, DataPlano()}));
        if (typed != cdsVoo->FieldByName("NRVOO").AsString() && !EmptyString(typed))
            return;
    }
    medNrVoo->SetText(cdsVoo->FieldByName("NRVOO").AsString());
}
