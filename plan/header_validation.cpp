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
        // A check reports failure by throwing, so the focus returns only if MensErro raises; a
        // plain return counts as success.
        check();
    } catch (...) {
        if (field.CanFocus())
            field.SetFocus();
        // Rethrown unchanged so that the caller stops too: panPlaVooCiaExit must not go on to load
        // a plan for a header that failed.
        throw;
    }
}
} // namespace

// An empty code passes unless `required` is set, which lets the operator leave the field blank
// while moving about. Callers about to use the branch pass true.
void TPlanRoom::vd_Filial(bool required) {
    RefocusOnFailure(*medFilial, [&] {
        if (EmptyString(medFilial->Text())) {
            if (required)
                MensErro(frm.msgPadrao->Msg("CDFILIAL_IsNull"));
            return;
        }
        medFilial->SetText(Ajusta(medFilial->Text(), 4));
        qryFilial->ParamByName("P_CDFILIAL").SetAsString(medFilial->Text());
        qryFilial->Open();
        if (qryFilial->IsEmpty())
            MensErro(frm.msgPadrao->Msg("CDFILIAL_NotFound"));
        // Written after the code, because setting medFilial's text can fire medFilialChange, which
        // clears the name.
        edtFilial->SetText(qryFilial->FieldByName("NMFILIAL").AsString());
    });
}

// Leaves the airline's row in cdsCompanhia and its limit in stNrHrLimPrev. Vd_NrVoo takes CDCIA
// from that row and HorarioLimiteExclusao uses the limit, so this check comes before both.
void TPlanRoom::Vd_CdCia(bool required) {
    RefocusOnFailure(*medSgCia, [&] {
        if (EmptyString(medSgCia->Text())) {
            if (required)
                MensErro(frm.msgPadrao->Msg("Cia_Deve"));
            return;
        }
        {
            TShowAvi busy(&frm, 1);
            cdsCompanhia->SetData(
                frm.Chama("GetCompanhia", {medSgCia->Text(), medFilial->Text(), DataPlano()}));
        }
        if (cdsCompanhia->IsEmpty())
            MensErro(frm.msgPadrao->Msg("cia_erro"));
        const std::string limit = cdsCompanhia->FieldByName("NRHRLIMPREV").AsString();
        // A blank limit becomes zero hours and minutes, so the deadline calculation still gets a
        // time in HHMM form.
        stNrHrLimPrev = EmptyString(limit) ? "0000" : limit;
    });
}

// Leaving the flight field passes loadSegments as true. panPlaVooCiaExit passes false, since
// reloading the segments there would disturb the choice already made in cbbTrecho.
void TPlanRoom::Vd_NrVoo(bool required, bool loadSegments) {
    RefocusOnFailure(*medNrVoo, [&] {
        if (EmptyString(medNrVoo->Text())) {
            if (required)
                MensErro(frm.msgPadrao->Msg("NrVoo_Deve"));
            return;
        }
        {
            TShowAvi busy(&frm, 1);
            cdsVoo->SetData(frm.Chama("GetVoo", {medFilial->Text(),
                                                 cdsCompanhia->FieldByName("CDCIA").AsString(),
                                                 medNrVoo->Text(), DataPlano()}));
        }
        if (cdsVoo->IsEmpty())
            MensErro(frm.msgPadrao->Msg("NrVoo_Erro"));
        if (loadSegments) {
            TShowAvi busy(&frm, 1);
            cdsVooTrecho->SetData(frm.Chama(
                "GetVooTrecho", {medFilial->Text(), cdsVoo->FieldByName("CDCIA").AsString(),
                                 cdsVoo->FieldByName("NRVOO").AsString(), DataPlano()}));
        }
    });
}

void TPlanRoom::medFilialChange(TComponent*) {
    edtFilial->Clear();
}

void TPlanRoom::medFilialExit(TComponent*) {
    vd_Filial(false);
}

void TPlanRoom::depPlanoVooDateChange(TComponent*) {
    // Starts the cascade: clearing the airline fires medSgCiaChange, which clears the flight,
    // whose own change empties the segment list.
    medSgCia->Clear();
}

void TPlanRoom::depPlanoVooExit(TComponent*) {
    depPlanoVoo->CheckValidDate();
}

void TPlanRoom::medSgCiaChange(TComponent*) {
    medNrVoo->Clear();
}

void TPlanRoom::medSgCiaExit(TComponent*) {
    // GetCompanhia is asked with the branch, so a typed airline makes the branch mandatory. With
    // no airline, neither check insists.
    if (!EmptyString(medSgCia->Text()))
        vd_Filial(true);
    Vd_CdCia(false);
}

void TPlanRoom::medNrVooChange(TComponent*) {
    cbbTrecho->Items().Clear();
    // Comes after the list is emptied, so the commands are judged without a segment.
    frm.HabilitaComandos();
}

void TPlanRoom::medNrVooKeyPress(TComponent*, char32_t& key) {
    if (!EmptyString(medSgCia->Text()))
        return;
    // The key is swallowed and the focus moved before MensErro raises; after it, neither would
    // happen and the digit could still reach the field.
    key = 0;
    if (medSgCia->CanFocus())
        medSgCia->SetFocus();
    MensErro(frm.msgPadrao->Msg("Cia_Deve"));
}

void TPlanRoom::medNrVooExit(TComponent*) {
    Vd_NrVoo(false, true);
}
