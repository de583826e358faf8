// The header's field checks and the events that run them. Each field clears what depends on
// it: date → airline → flight → segment list; the branch only its name.
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "platform/data/field.h"

namespace {
// The field takes the focus back when its check fails (if it can).
template <class Check> void RefocusOnFailure(TWinControl& field, Check check) {
    try {
        check();
    } catch (...) {
        if (field.CanFocus())
            field.SetFocus();
        throw;
    }
}
} // namespace

void TfrmAlteraPlano::vd_Filial(bool required) {
    RefocusOnFailure(*medFilial, [&] {
        if (EmptyString(medFilial->Text())) {
            if (required)
                MensErro(msgPadrao->Msg("CDFILIAL_IsNull"));
            return;
        }
        medFilial->SetText(Ajusta(medFilial->Text(), 4));
        qryFilial->ParamByName("P_CDFILIAL").SetAsString(medFilial->Text());
        qryFilial->Open();
        if (qryFilial->IsEmpty())
            MensErro(msgPadrao->Msg("CDFILIAL_NotFound"));
        edtFilial->SetText(qryFilial->FieldByName("NMFILIAL").AsString());
    });
}

void TfrmAlteraPlano::Vd_CdCia(bool required) {
    RefocusOnFailure(*medSgCia, [&] {
        if (EmptyString(medSgCia->Text())) {
            if (required)
                MensErro(msgPadrao->Msg("Cia_Deve"));
            return;
        }
        {
            TShowAvi busy(this, 1);
            cdsCompanhia->SetData(
                Chama("GetCompanhia", {medSgCia->Text(), medFilial->Text(), DataPlano()}));
        }
        if (cdsCompanhia->IsEmpty())
            MensErro(msgPadrao->Msg("cia_erro"));
        const std::string limit = cdsCompanhia->FieldByName("NRHRLIMPREV").AsString();
        stNrHrLimPrev = EmptyString(limit) ? "0000" : limit;
    });
}

void TfrmAlteraPlano::Vd_NrVoo(bool required, bool loadSegments) {
    RefocusOnFailure(*medNrVoo, [&] {
        if (EmptyString(medNrVoo->Text())) {
            if (required)
                MensErro(msgPadrao->Msg("NrVoo_Deve"));
            return;
        }
        {
            TShowAvi busy(this, 1);
            cdsVoo->SetData(
                Chama("GetVoo", {medFilial->Text(), cdsCompanhia->FieldByName("CDCIA").AsString(),
                                 medNrVoo->Text(), DataPlano()}));
        }
        if (cdsVoo->IsEmpty())
            MensErro(msgPadrao->Msg("NrVoo_Erro"));
        if (loadSegments) {
            TShowAvi busy(this, 1);
            cdsVooTrecho->SetData(
                Chama("GetVooTrecho", {medFilial->Text(), cdsVoo->FieldByName("CDCIA").AsString(),
                                       cdsVoo->FieldByName("NRVOO").AsString(), DataPlano()}));
        }
    });
}

void TfrmAlteraPlano::medFilialChange(TComponent*) {
    edtFilial->Clear();
}

void TfrmAlteraPlano::medFilialExit(TComponent*) {
    vd_Filial(false);
}

void TfrmAlteraPlano::depPlanoVooDateChange(TComponent*) {
    medSgCia->Clear();
}

void TfrmAlteraPlano::depPlanoVooExit(TComponent*) {
    depPlanoVoo->CheckValidDate();
}

void TfrmAlteraPlano::medSgCiaChange(TComponent*) {
    medNrVoo->Clear();
}

void TfrmAlteraPlano::medSgCiaExit(TComponent*) {
    if (!EmptyString(medSgCia->Text()))
        vd_Filial(true);
    Vd_CdCia(false);
}

void TfrmAlteraPlano::medNrVooChange(TComponent*) {
    cbbTrecho->Items().Clear();
}

void TfrmAlteraPlano::medNrVooKeyPress(TComponent*, char32_t& key) {
    if (!EmptyString(medSgCia->Text()))
        return;
    key = 0;
    if (medSgCia->CanFocus())
        medSgCia->SetFocus();
    MensErro(msgPadrao->Msg("Cia_Deve"));
}

void TfrmAlteraPlano::medNrVooExit(TComponent*) {
    Vd_NrVoo(false, true);
}
