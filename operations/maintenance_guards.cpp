/*
 * Decides whether stored plan data may still be changed, by asking the server about the lock date,
 * invoices and billed deliveries. The three checks are independent, and each reads the header
 * through the callbacks in TGuardScreen at the time it runs. The lock and delivery checks first
 * reload cdsParamComisAux through RefreshParams, since its row holds their settings. A block
 * normally ends in MensErro, which aborts the caller; the exception is a refused release, which
 * returns false. Pending edits are cancelled before either exit where a data set is concerned.
 */
#include "operations/maintenance_guards.h"

#include "module/busy_guard.h"
#include "module/host/dialogs.h"
#include "module/host/messages.h"
#include "module/server/net_connection.h"
#include "module/server/server_result.h"
#include "platform/data/datetime.h"
#include "platform/data/field.h"
#include "platform/ui/ui_errors.h"

namespace {

// Accepts null, and leaves a data set that is merely browsing or closed alone.
void CancelPending(TClientDataSet* cds) {
    if (cds && (cds->State() == TDataSetState::dsEdit || cds->State() == TDataSetState::dsInsert))
        cds->Cancel();
}

// Strips trailing spaces only, as padded text columns carry them: "S  " becomes "S" and "   "
// becomes empty, but " S" stays as it is.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

TMaintenanceGuards::TMaintenanceGuards(TGuardScreen screen) : screen_(std::move(screen)) {
    // Tests screen_ and not the parameter, which has been moved from. cdsPlanoVoo is left out of
    // the test because it is optional; verificaNFsGeradas checks it before use.
    if (!screen_.connection || !screen_.catalog || !screen_.cdsParamComisAux ||
        !screen_.cdsPrevisaoPax || !screen_.cdsServPlano || !screen_.cdsServFatur ||
        !screen_.cdsCompanhia || !screen_.branch || !screen_.planDate || !screen_.flight ||
        !screen_.segment)
        throw EInvalidOperation("The maintenance guards need every part of the screen named");
    if (!screen_.confirm)
        screen_.confirm = &CriaConfOper;
}

void TMaintenanceGuards::DefineServFatur(TClientDataSet& cds) {
    cds.AddField("QUANT", FieldKind::Number);
}

void TMaintenanceGuards::RefreshParams() {
    TShowAvi busy(screen_.form, 1);
    screen_.cdsParamComisAux->SetData(
        CheckResultServ(screen_.connection->Call("getParamComis", {screen_.branch()}), true, 0));
}

TConfOperPlano TMaintenanceGuards::Plano() const {
    const TDateTime date = screen_.planDate();
    // The values follow the member order of TConfOperPlano. Four of them in a row are strings, so
    // a swapped pair would still compile. The date goes without its time, and a date of 0 becomes
    // an empty Variant.
    return {screen_.connection,
            screen_.branch(),
            screen_.cdsCompanhia->FieldByName("CDCIA").AsString(),
            screen_.flight(),
            screen_.segment(),
            date == 0 ? Variant() : Variant::FromDateTime(DateOf(date))};
}

bool TMaintenanceGuards::Vd_PeriodoFaturamento(TClientDataSet* dataSet) {
    RefreshParams();
    TClientDataSet& params = *screen_.cdsParamComisAux;
    // No parameter row or no lock date means that nothing is locked.
    if (params.IsEmpty() || params.FieldByName("DTBLOQDEL").IsNull())
        return true;
    const TDateTime lockDate = DateOf(params.FieldByName("DTBLOQDEL").AsDateTime());
    // Both sides are cut to whole days. With a lock date of 10 March, a plan of 10 March 23:50
    // compares as equal and goes on to the lock, while 11 March 00:05 passes.
    if (DateOf(screen_.planDate()) > lockDate)
        return true;

    // A plan dated on the lock date is locked too.
    const std::string group = Trimmed(params.FieldByName("CDGRUPOPALTDEL").AsString());
    if (group.empty()) {
        // Cancelled first, because MensErro does not come back; otherwise the edit would stay
        // open.
        CancelPending(dataSet);
        MensErro(screen_.catalog->Msg("Periodo_bloq"));
    }
    const bool released = screen_.confirm(group, Plano());
    if (!released)
        CancelPending(dataSet);
    return released;
}

void TMaintenanceGuards::verificaNFsGeradas(bool currentClassOnly) {
    TClientDataSet* keyed = screen_.cdsPrevisaoPax;
    // The flight data can stand in only for the all-classes check, as the single-class check needs
    // CDCLASSE from the forecast row.
    if (!currentClassOnly && (!keyed->Active() || keyed->IsEmpty()) && screen_.cdsPlanoVoo &&
        screen_.cdsPlanoVoo->Active() && !screen_.cdsPlanoVoo->IsEmpty())
        keyed = screen_.cdsPlanoVoo;
    TClientDataSet& forecast = *keyed;
    // "T" asks for all classes. The value sits in a local variable because its address is passed,
    // so it must live until the call returns.
    Variant cls =
        currentClassOnly ? Variant(forecast.FieldByName("CDCLASSE").AsString()) : Variant("T");
    Variant result;
    {
        TShowAvi busy(screen_.form, 1);
        result = CheckResultServ(
            screen_.connection->Call("GetVdNFsGeradas",
                                     {forecast.FieldByName("CDFILIAL").AsVariant(),
                                      forecast.FieldByName("CDCIA").AsVariant(),
                                      forecast.FieldByName("NRVOO").AsVariant(),
                                      forecast.FieldByName("CDTRECHO").AsVariant(),
                                      forecast.FieldByName("DTHRPLAVOOPV").AsVariant(), &cls}),
            true, 0);
    }
    // The type is tested before AsArray. Only an array starting with "S" blocks; an empty array or
    // a plain value lets the caller go on.
    if (result.Type() == VarType::Array && !result.AsArray().empty() &&
        result.AsArray()[0].AsString() == "S")
        MensErro(screen_.catalog->Msg("NFGERADA"));
}

void TMaintenanceGuards::ValidaServFat() {
    // The header's branch decides, as it does for the lock.
    RefreshParams();
    TClientDataSet& params = *screen_.cdsParamComisAux;
    // Without the "S" the delivery query is not sent at all.
    if (params.IsEmpty() || Trimmed(params.FieldByName("IDBLOQDELCOMPFA").AsString()) != "S")
        return;
    Variant segment = screen_.segment();
    const TDateTime date = screen_.planDate();
    {
        TShowAvi busy(screen_.form, 1);
        screen_.cdsServFatur->SetData(CheckResultServ(
            screen_.connection->Call("GetVdServFatur",
                                     {screen_.branch(),
                                      date == 0 ? Variant() : Variant::FromDateTime(date),
                                      screen_.cdsCompanhia->FieldByName("CDCIA").AsString(),
                                      screen_.flight(), &segment}),
            true, 0));
    }
    if (screen_.cdsServFatur->FieldByName("QUANT").AsFloat() > 0) {
        CancelPending(screen_.cdsServPlano);
        MensErro(screen_.catalog->Msg("ServFatu"));
    }
}
