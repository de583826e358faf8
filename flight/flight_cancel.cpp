// The flight's cancellation from the situation group: without charge ("Cancelado") or with
// charge ("Canc.c/ cobrança").
#include "flight/flight_page.h"
#include "module/frm_altera_plano.h"
#include "module/host/busy.h"
#include "module/host/dialogs.h"
#include "module/server_error_rule.h"
#include "platform/ui/application.h"

// Kind "1" cancels without charge; the second argument is the message key used if the server
// fails.
void TFlightPage::rdbCanceladoClick(TComponent*) {
    CancelaPlano("1", "erro_delivery");
}

// Kind "2" cancels with charge and has its own error key.
void TFlightPage::rdbCancCobClick(TComponent*) {
    CancelaPlano("2", "erro_exclvoo");
}

// Three checks come before the server call, and a stop at one of them refreshes the page from the
// data set, so the clicked option does not stay as if it had taken effect.
void TFlightPage::CancelaPlano(const std::string& kind, const std::string& bareKey) {
    TClientDataSet& cds = *frm.cdsPlanoVoo;
    if (cds.Editing()) { // a click would discard the remark being typed
        cdsPlanoVooAfterScroll(cds);
        return;
    }
    // 6 is the Yes answer; closing or refusing the question cancels nothing.
    if (frm.msgPadrao->ShowMsg("conf_cancela", TMsgDlgType::mtConfirmation, mbYesNo) != 6) {
        cdsPlanoVooAfterScroll(cds);
        return;
    }
    if (!frm.Vd_PeriodoFaturamento(&cds)) {
        cdsPlanoVooAfterScroll(cds);
        return;
    }
    TClientDataSet& forecast = *frm.cdsPrevisaoPax;
    auto value = [&forecast](const char* field) { return forecast.FieldByName(field).AsVariant(); };
    // Tells the handler below whether the busy sign is still up, so that it is not taken down
    // twice.
    bool busy = true;
    ActiveShowAvi(&frm, 1);
    try {
        const Variant answer =
            frm.Chama("CancelaPlanoVoo", {value("CDFILIAL"), value("CDCIA"), value("NRVOO"),
                                          value("CDTRECHO"), frm.DataPlano(), Variant(kind)});
        // The answer carries the plan first and its services second.
        cds.SetData(answer[0]);
        frm.cdsServPlano->SetData(answer[1]);
        // Must follow SetData, since it copies the new situation and time into the selected
        // segment, if there is one, before ColoreVooTrecho runs.
        if (TVOOTRECHO* segment = frm.TrechoSelecionado()) {
            segment->IDSITABASPV = cds.FieldByName("IDSITABASPV").AsString();
            segment->HRPREVDECPV = cds.FieldByName("HRPREVDECPV").AsString();
        }
        if (kind == "1") {
            // Cleared before the sign comes down, so an error in the steps after it does not hide
            // it again. This kind hides the sign before its message, the other kind after.
            busy = false;
            DeactiveShowAvi();
            frm.ColoreVooTrecho();
            Dialogs().Message(
                StandardMessage(TMsgDlgType::mtCustom, frm.msgPadrao->Msg("canc_ok"), mbOK));
        } else {
            frm.ColoreVooTrecho();
            frm.msgPadrao->ShowMsg("canc_ok", TMsgDlgType::mtInformation, mbOK);
            busy = false;
            DeactiveShowAvi();
        }
    } catch (...) {
        TServerErrorCall call;
        call.catalog = frm.msgPadrao;
        call.bareKeys = {bareKey};
        call.bareKeyTest = TBareKeyTest::AfterRepaint;
        if (busy)
            call.hideBusy = [] { DeactiveShowAvi(); };
        // The flight's real situation is shown again, so that the operator can retry.
        call.repaint = [this, &cds] {
            if (cds.Active())
                cdsPlanoVooAfterScroll(cds);
            Application->ProcessMessages();
        };
        ApplyServerErrorRule(std::current_exception(), call);
    }
}
