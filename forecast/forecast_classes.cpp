// Cancelling and deleting the current forecast row's class: the client's own checks (invoices,
// breakdown, past plan, the same-day limit before take-off, the questions and the billing lock),
// then the server's operation, whose answer replaces the forecast (and the services).
#include "forecast/forecast_page.h"
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/dialogs.h"
#include "module/host/hours.h"
#include "platform/data/clock.h"
#include "platform/data/text.h"

namespace {

// Cancelling and deleting run on the current row of the forecast set and follow the same path:
// local checks and questions, then the billing lock, then one server call whose answer is loaded
// into the set. A refused question or lock becomes an EAbort, so the server is not called. Both
// paths share LimiteAtingido, which leaves its computed hour in stSomaHora. A server error is
// recognised by its message text, and the bare throw passes other exceptions on unchanged.
bool Ask(const TMessages& catalog, const char* key) {
    return catalog.ShowMsg(key, TMsgDlgType::mtConfirmation, mbYes | mbNo) == 6;
}

// Blank, non-numeric or out-of-range text gives 0. Leading digits are enough for std::stoi, so
// "0930" gives 930 and "12h" gives 12.
int WholeNumber(const std::string& text) {
    const std::string t = Trim(text);
    try {
        return t.empty() ? 0 : std::stoi(t);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

bool TForecastPage::LimiteAtingido() {
    TClientDataSet& cds = *frm.cdsPrevisaoPax;
    // A plan on another day returns before stSomaHora is written, so that field keeps its earlier
    // value.
    if (DateOf(cds.FieldByName("DTHRPLAVOOPV").AsDateTime()) != Date())
        return false;
    // The take-off of the flight data: the row's own is empty for a class inserted into an
    // empty forecast, and stale after a take-off change.
    TClientDataSet& flight = *frm.cdsPlanoVoo;
    std::string takeOff = flight.Active() && !flight.IsEmpty()
                              ? Trim(flight.FieldByName("HRPREVDECPV").AsString())
                              : std::string();
    // With no take-off known the comparison is against 0, so the limit counts as reached at any
    // hour of today.
    if (takeOff.empty())
        takeOff = "0000";
    const std::string limit = Trim(stNrHrLimPrev).empty() ? "0000" : Trim(stNrHrLimPrev);
    stSomaHora = SomaHtoH(FormatDateTime("hhnn", Now()), limit);
    // The hours are compared as hhmm numbers: a sum of "1630" against a take-off of "1600" is 1630
    // >= 1600, so the limit is reached; against "1700" it is not.
    return WholeNumber(stSomaHora) >= WholeNumber(takeOff);
}

void TForecastPage::sbtCancelClassClick(TComponent*) {
    // This check is made here and not in CancelaPrevPax, so a direct caller of that method goes
    // without it.
    frm.verificaNFsGeradas(true);
    CancelaPrevPax();
}

void TForecastPage::CancelaPrevPax() {
    const TMessages& msg = *frm.msgPadrao;
    TClientDataSet& cds = *frm.cdsPrevisaoPax;
    try {
        if (LimiteAtingido() && !Ask(msg, "not_cancela"))
            throw EAbort();
        if (!Ask(msg, "conf_cancel"))
            throw EAbort();
        if (!frm.Vd_PeriodoFaturamento(nullptr))
            throw EAbort();
        TShowAvi busy(&frm, 1);
        // The arguments are positional: here the class comes before the plan date, while
        // DelClasseServPlano takes the date first.
        const Variant answer = frm.Chama(
            "CancelClasseServPlano",
            {cds.FieldByName("CDFILIAL").AsVariant(), cds.FieldByName("CDCIA").AsVariant(),
             cds.FieldByName("NRVOO").AsVariant(), cds.FieldByName("CDTRECHO").AsVariant(),
             cds.FieldByName("CDCLASSE").AsVariant(), cds.FieldByName("DTHRPLAVOOPV").AsVariant()});
        cds.SetData(answer);
    } catch (const std::exception& e) {
        if (std::string(e.what()) == "erro_deliv_classe")
            MensErro(msg.Msg("erro_deliv_classe"));
        throw;
    }
}

bool TForecastPage::ChecaExclusaoClasse() {
    const TMessages& msg = *frm.msgPadrao;
    TClientDataSet& cds = *frm.cdsPrevisaoPax;
    frm.verificaNFsGeradas(true);
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (segment && Trim(segment->IDBREAKGERA) == "2")
        MensErro(msg.Msg("not_exclui_breakgerado"));
    // Date() is today at midnight, so a plan dated today passes even when its hour is already
    // behind.
    if (cds.FieldByName("DTHRPLAVOOPV").AsDateTime() < Date())
        MensErro(msg.Msg("nao_manut"));
    if (LimiteAtingido() && !Ask(msg, "not_excl_classe_hrLimite"))
        return false;
    if (!Ask(msg, "conf_excl_classe"))
        return false;
    return frm.Vd_PeriodoFaturamento(nullptr);
}

void TForecastPage::ExcluiPrevPax() {
    const TMessages& msg = *frm.msgPadrao;
    TClientDataSet& cds = *frm.cdsPrevisaoPax;
    if (!cds.Active() || cds.IsEmpty())
        return;
    try {
        // A false answer is turned into an exception here, so a deletion that was refused never
        // returns to the caller as if it had been done.
        if (!ChecaExclusaoClasse())
            throw EAbort();
        TShowAvi busy(&frm, 1);
        const Variant answer = frm.Chama(
            "DelClasseServPlano",
            {cds.FieldByName("CDFILIAL").AsVariant(), cds.FieldByName("CDCIA").AsVariant(),
             cds.FieldByName("NRVOO").AsVariant(), cds.FieldByName("CDTRECHO").AsVariant(),
             cds.FieldByName("DTHRPLAVOOPV").AsVariant(), cds.FieldByName("CDCLASSE").AsVariant()});
        // The answer holds two data sets: element 0 is the forecast and element 1 the plan's
        // services.
        cds.SetData(answer[0]);
        frm.cdsServPlano->SetData(answer[1]);
    } catch (const std::exception& e) {
        if (std::string(e.what()) == "erro_deliv_classe")
            MensErro(msg.Msg("erro_deliv_classe"));
        throw;
    }
}
