// The plan-wide commands: deleting the flight's plan, regenerating its services from the
// forecast, and reading the active page's set again (the verify command).
#include <exception>

#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/dialogs.h"
#include "module/host/hours.h"
#include "module/host/login.h"
#include "module/server_error_rule.h"
#include "platform/data/clock.h"
#include "platform/data/exceptions.h"
#include "platform/data/field.h"
#include "platform/data/text.h"

namespace {

bool Ask(const TMessages& catalog, const char* key) {
    return catalog.ShowMsg(key, TMsgDlgType::mtConfirmation, mbYes | mbNo) == idYes;
}

// The plan key of the current row of `cds`, as the server's plan-wide methods take it.
std::vector<Variant> PlanKey(TClientDataSet& cds) {
    return {cds.FieldByName("CDFILIAL").AsVariant(), cds.FieldByName("CDCIA").AsVariant(),
            cds.FieldByName("NRVOO").AsVariant(), cds.FieldByName("CDTRECHO").AsVariant(),
            cds.FieldByName("DTHRPLAVOOPV").AsVariant()};
}

} // namespace

TDateTime TOperationsRoom::HorarioLimiteExclusao() const {
    TClientDataSet& flight = *frm.cdsPlanoVoo;
    std::string takeOff = Trim(flight.FieldByName("HRPREVDECPV").AsString());
    if (takeOff.empty())
        takeOff = "0000";
    const std::string limit = Trim(stNrHrLimPrev);
    const TDateTime day = SubtHtoD(limit, DateOf(frm.depPlanoVoo->Date()), takeOff);
    const int minutes = HHMMToMinutes(SubtHtoH(takeOff, limit));
    return day + EncodeTime(minutes / 60, minutes % 60);
}

void TOperationsRoom::sbtExcluiVooClick(TComponent*) {
    const TMessages& msg = *frm.msgPadrao;
    TClientDataSet& flight = *frm.cdsPlanoVoo;
    if (!flight.Active() || flight.IsEmpty())
        return;
    verificaNFsGeradas(false);
    if (TVOOTRECHO* segment = frm.TrechoSelecionado(); segment && Trim(segment->IDBREAKGERA) == "2")
        MensErro(msg.Msg("nao_del_break"));
    if (Date() > DateOf(frm.depPlanoVoo->Date()))
        MensErro(msg.Msg("nao_deleta"));
    // Today's plan or a later one: the deadline before take-off always applies.
    if (Now() > HorarioLimiteExclusao() && !Ask(msg, "not_exclui"))
        throw EAbort();
    // Unlike the other commands, the lock is checked before the command's own question.
    if (!Vd_PeriodoFaturamento(nullptr))
        throw EAbort();
    try {
        if (!Ask(msg, "exclui_plano"))
            throw EAbort();
        std::vector<Variant> key = PlanKey(flight);
        {
            TShowAvi busy(&frm, 1);
            frm.Chama("DelPlanoVoo", {key[0], key[1], key[2], key[3], key[4]});
        }
        // The plan is gone from here on: the operator is told so even when the reload that
        // follows fails, and then sees that failure too.
        std::exception_ptr reload;
        try {
            frm.sbtVerificarClick(frm.sbtVerificar);
        } catch (...) {
            reload = std::current_exception();
        }
        frm.medSgCiaChange(nullptr);
        msg.ShowMsg("exclusao_ok", TMsgDlgType::mtInformation, mbOK);
        if (frm.depPlanoVoo->Enabled()) {
            if (frm.depPlanoVoo->CanFocus())
                frm.depPlanoVoo->SetFocus();
            frm.medSgCia->Clear();
        }
        if (reload)
            std::rethrow_exception(reload);
    } catch (const std::exception& e) {
        if (std::string(e.what()) == "erro_delivery")
            MensErro(msg.Msg("erro_delivery"));
        throw;
    }
}

void TOperationsRoom::mnuRegerarPlanodeVooClick(TComponent*) {
    const TMessages& msg = *frm.msgPadrao;
    TClientDataSet& forecast = *frm.cdsPrevisaoPax;
    if (!forecast.Active() || forecast.IsEmpty())
        return;
    Variant operatorCode = LoginContext().operatorCode;
    verificaNFsGeradas(false);
    if (!Ask(msg, "regera_plano"))
        throw EAbort();
    // The server refuses a locked plan; the supervisor's release is asked here first.
    if (!Vd_PeriodoFaturamento(nullptr))
        throw EAbort();
    try {
        std::vector<Variant> key = PlanKey(forecast);
        Variant classes = "TODA";
        Variant answer;
        {
            TShowAvi busy(&frm, 1);
            answer = frm.Chama("RegerarVoo",
                               {key[0], key[1], key[2], key[3], key[4], classes, &operatorCode});
        }
        if (answer.Type() != VarType::Array || answer.AsArray().size() < 2)
            throw Exception("O servidor não devolveu os serviços e a previsão regerados do plano "
                            "de vôo. Verifique o plano com o botão Verificar.");
        // Both packets taken, then the sets replaced: a set keeps what it held when the other
        // packet cannot be read.
        const Variant services = answer.AsArray()[0];
        const Variant passengers = answer.AsArray()[1];
        const Variant servicesBefore =
            frm.cdsServPlano->Active() ? frm.cdsServPlano->Data() : Variant();
        frm.cdsServPlano->SetData(services);
        try {
            forecast.SetData(passengers);
        } catch (...) {
            if (servicesBefore.IsNull())
                frm.cdsServPlano->Close();
            else
                frm.cdsServPlano->SetData(servicesBefore);
            throw;
        }
        msg.ShowMsg("regera_ok", TMsgDlgType::mtInformation, mbOK);
    } catch (...) {
        TServerErrorCall call;
        call.catalog = frm.msgPadrao;
        ApplyServerErrorRule(std::current_exception(), call);
    }
}

void TOperationsRoom::RecarregaPaginaAtiva(TComponent*) {
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (!segment)
        return;
    Variant branch = segment->CDFILIAL, airline = segment->CDCIA, flightNumber = segment->NRVOO,
            code = segment->CDTRECHO, date = Variant::FromDateTime(segment->DTHRPLAVOOPV);
    const std::vector<TCallArg> args = {&branch, &airline, &flightNumber, &code, &date};
    TShowAvi busy(&frm, 6);
    const TTabSheet* page = frm.pgcPadrao->ActivePage();
    if (page == frm.tshPadrao)
        frm.cdsPrevisaoPax->SetData(frm.Chama("GetPrevisaoPax", args));
    else if (page == frm.tshServico)
        frm.cdsServPlano->SetData(frm.Chama("GetServPlano", args));
    else if (page == frm.tshTrocaPref)
        frm.cdsPlanoVoo->SetData(frm.Chama("GetPlanoVoo", args));
    frm.ColoreVooTrecho();
}
