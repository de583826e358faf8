// Cancelling a service (it stays in the plan with situation "3") and deleting one (the server
// removes it), from the command, from the screen's delete command and from the grid.
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "module/host/hours.h"
#include "module/host/login.h"
#include "module/server_error_rule.h"
#include "platform/data/clock.h"
#include "services/services_page.h"

namespace {
// Any other answer to a confirmation counts as no.
constexpr int answerYes = 6;
} // namespace

// Tells the user about a delivery before the confirmation is asked; cdsServPlanoBeforeEdit would
// refuse the row only after it.
void TServicesPage::sbtCancelServClick(TComponent*) {
    TClientDataSet& cds = *frm.cdsServPlano;
    if (!cds.FieldByName("NRDELIVERY").IsNull() &&
        !EmptyString(cds.FieldByName("NRDELIVERY").AsString()))
        MensErro(frm.msgPadrao->Msg("not_cancel_del_gerado"));
    CancelaServico();
}

// Marks the service as cancelled through an ordinary edit and post, so cdsServPlanoAfterPost sends
// it to the server. Only situations "1" and "2" can be cancelled.
void TServicesPage::CancelaServico() {
    TClientDataSet& cds = *frm.cdsServPlano;
    const std::string situation = cds.FieldByName("IDSITSERSP").AsString();
    if (situation != "1" && situation != "2")
        MensErro(frm.msgPadrao->Msg("Serv_npc"));
    if (frm.msgPadrao->ShowMsg("Canc_Serv", TMsgDlgType::mtConfirmation, mbYesNo) != answerYes)
        return;
    if (!frm.Vd_PeriodoFaturamento(nullptr))
        throw EAbort();
    // Lets this post pass cdsServPlanoBeforePost unchecked. The flag must be reset on both ways
    // out, or the next ordinary post would skip its validation too.
    boCancel = true;
    try {
        cds.Edit();
        cds.FieldByName("IDSITSERSP").SetAsString("3");
        cds.FieldByName("DTHRCANCSESP").SetAsDateTime(Now());
        cds.Post();
    } catch (...) {
        boCancel = false;
        throw;
    }
    boCancel = false;
}

// Runs the checks shared by both ways of deleting. A refusal is raised as an exception, while
// false means only that the user said no to the last question.
bool TServicesPage::ConfirmaExclusao() {
    TClientDataSet& cds = *frm.cdsServPlano;
    const TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (!segment)
        throw Exception("Nenhum trecho escolhido: não há serviço a excluir.");
    if (segment->IDBREAKGERA == "2")
        MensErro(frm.msgPadrao->Msg("not_exclui_breakgerado"));
    const TDateTime now = Now();
    // Only days are compared, so a plan of today can still lose a service after its departure
    // time.
    if (DateOf(now) > DateOf(segment->DTHRPLAVOOPV))
        MensErro(frm.msgPadrao->Msg("nao_manut"));
    if (cds.FieldByName("IDSITSERSP").AsString() == "2" ||
        !EmptyString(cds.FieldByName("NRDELIVERY").AsString()))
        MensErro(frm.msgPadrao->Msg("not_exclui_serv"));
    const TDateTime planDay = DateOf(frm.depPlanoVoo->Date());
    if (planDay >= DateOf(now)) {
        const TDateTime day = SubtHtoD(stNrHrLimPrev, planDay, segment->HRPREVDECPV);
        const std::string time = SubtHtoH(segment->HRPREVDECPV, stNrHrLimPrev);
        // The time is read as four digits: "0930" adds 9 hours and 30 minutes to the day.
        const TDateTime deadline =
            day + EncodeTime(std::stoi(time.substr(0, 2)), std::stoi(time.substr(2, 2)));
        // Passing the deadline does not forbid the deletion; it asks for one more confirmation,
        // and a no ends the operation.
        if (now > deadline &&
            frm.msgPadrao->ShowMsg("not_excl_serv_hrlim", TMsgDlgType::mtConfirmation, mbYesNo) !=
                answerYes)
            throw EAbort();
    }
    return frm.msgPadrao->ShowMsg("Excl", TMsgDlgType::mtConfirmation, mbYesNo) == answerYes;
}

// Deletes the current service on the server directly, without touching the local rows first, and
// reloads plan, services and forecast from the answer.
void TServicesPage::ExcluiServico() {
    TClientDataSet& cds = *frm.cdsServPlano;
    if (!ConfirmaExclusao())
        return;
    // Kept because the reload replaces the rows and loses the current one.
    const int position = cds.RecNo();
    if (!frm.Vd_PeriodoFaturamento(nullptr))
        throw EAbort();
    try {
        TShowAvi busy(&frm, 1);
        // ConfirmaExclusao has already refused a missing segment.
        const TVOOTRECHO* segment = frm.TrechoSelecionado();
        Variant branch = segment->CDFILIAL, airline = segment->CDCIA, flight = segment->NRVOO,
                code = segment->CDTRECHO, date = Variant::FromDateTime(segment->DTHRPLAVOOPV),
                who = Operador();
        const Variant answer = frm.Chama(
            "ExcluiServico",
            {&branch, &airline, &flight, &code, &date, cds.FieldByName("CDSERVICO").AsString(),
             static_cast<int>(ArredondaPar(cds.FieldByName("NRITEMPLANSP").AsFloat())), &who});
        frm.cdsPlanoVoo->SetData(answer[0]);
        cds.SetData(answer[1]);
        frm.cdsPrevisaoPax->SetData(answer[2]);
        // Deleting row 2 of 5 stays at position 2, now the following service. Deleting row 5 of 5
        // leaves four rows, so it moves to 4. After the only row nothing is selected.
        if (cds.RecordCount() >= position)
            cds.SetRecNo(position);
        else if (position > 1)
            cds.SetRecNo(position - 1);
        frm.ColoreVooTrecho();
    } catch (...) {
        TServerErrorCall rule;
        rule.catalog = frm.msgPadrao;
        ApplyServerErrorRule(std::current_exception(), rule);
    }
}

// A no must become an exception here, because a normal return would let the set delete the row.
void TServicesPage::cdsServPlanoBeforeDelete(TClientDataSet&) {
    if (!ConfirmaExclusao() || !frm.Vd_PeriodoFaturamento(nullptr))
        throw EAbort();
}

// The row has already left the local set, and its deletion travels among the pending changes. If
// the server refuses, the undo step can bring the row back.
void TServicesPage::cdsServPlanoAfterDelete(TClientDataSet& cds) {
    try {
        if (cds.ChangeCount() > 0)
            EnviaServicos();
    } catch (...) {
        TServerErrorCall rule;
        rule.catalog = frm.msgPadrao;
        rule.bareKeys = {"serv_setor_null", "serv_sem_compos", "receita_sem_setor"};
        rule.bareKeyTest = TBareKeyTest::BeforeRepaint;
        rule.undo = [&cds] { cds.CancelUpdates(); };
        ApplyServerErrorRule(std::current_exception(), rule);
    }
}
