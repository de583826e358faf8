// The forecast set's events: an insert takes the segment's key and the previous row's flight
// values, a post is checked in a fixed order and sent to the server, a refused post is undone
// (and the stored forecast read again), a deletion is checked before the row leaves the set,
// and a new current row loads its class's log and sets the class commands.
#include <cmath>
#include <exception>

#include "forecast/forecast_page.h"
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/dialogs.h"
#include "module/host/hours.h"
#include "module/host/login.h"
#include "module/server_error_rule.h"
#include "platform/data/clock.h"
#include "platform/data/text.h"
#include "platform/ui/application.h"

namespace {

// Only result 6, the dialog's Yes, counts as consent; any other way of leaving the question is a
// refusal.
bool Ask(const TMessages& catalog, const char* key) {
    return catalog.ShowMsg(key, TMsgDlgType::mtConfirmation, mbYes | mbNo) == 6;
}

// "HHMM", "0000" for an empty time.
std::string TimeOrMidnight(const std::string& hhmm) {
    // Blanks alone count as empty too, so "  " gives "0000"; other values are only trimmed, and
    // callers rely on them being HHMM already.
    const std::string t = Trim(hhmm);
    return t.empty() ? "0000" : t;
}

} // namespace

// Copies the situation and take-off of the loaded flight row into the selected segment. The
// cancelled-flight check in cdsPrevisaoPaxBeforePost reads the segment's copy, so it sees a new
// situation only after this has run.
void TForecastPage::AtualizaTrechoDoPlano() {
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    TClientDataSet& flight = *frm.cdsPlanoVoo;
    if (!segment || !flight.Active() || flight.IsEmpty())
        return;
    segment->IDSITABASPV = flight.FieldByName("IDSITABASPV").AsString();
    segment->HRPREVDECPV = flight.FieldByName("HRPREVDECPV").AsString();
}

// The values must be taken before the insert, because afterwards the current row is the new, empty
// one. With no row to copy from both are cleared, so nothing is carried over from an earlier
// insert.
void TForecastPage::cdsPrevisaoPaxBeforeInsert(TClientDataSet& cds) {
    const bool row = cds.Active() && !cds.IsEmpty();
    ValorAnt.IDBREAKGERA = row ? cds.FieldByName("IDBREAKGERA").AsString() : std::string();
    ValorAnt.HRPREVDECPV = row ? cds.FieldByName("HRPREVDECPV").AsString() : std::string();
}

void TForecastPage::cdsPrevisaoPaxAfterInsert(TClientDataSet& cds) {
    // Without a selected segment the key fields stay unset; Vd_Classe then refuses the row when it
    // is posted with a class.
    if (TVOOTRECHO* segment = frm.TrechoSelecionado()) {
        cds.FieldByName("CDFILIAL").SetAsString(segment->CDFILIAL);
        cds.FieldByName("CDCIA").SetAsString(segment->CDCIA);
        cds.FieldByName("NRVOO").SetAsString(segment->NRVOO);
        cds.FieldByName("CDTRECHO").SetAsString(segment->CDTRECHO);
        cds.FieldByName("DTHRPLAVOOPV").SetAsDateTime(segment->DTHRPLAVOOPV);
    }
    cds.FieldByName("IDBREAKGERA").SetAsString(ValorAnt.IDBREAKGERA);
    cds.FieldByName("HRPREVDECPV").SetAsString(ValorAnt.HRPREVDECPV);
    // A new class's services are normal until the server says otherwise.
    cds.FieldByName("STSERVICO").SetAsString(frm.msgPadrao->Msg("Norm"));
    if (frm.dtsPadrao->DataSet() == &cds)
        frm.dbgPadrao->SetSelectedField(&cds.FieldByName("SGCLASSE"));
}

void TForecastPage::cdsPrevisaoPaxAfterCancel(TClientDataSet&) {
    frm.dbgPadrao->SetEditorMode(false);
}

// An exception leaving this handler keeps the row from being posted. The first three checks cancel
// the pending change before they refuse it; the class, passenger and capacity checks leave the row
// open, so the operator can correct it and confirm again.
void TForecastPage::cdsPrevisaoPaxBeforePost(TClientDataSet& cds) {
    const TMessages& msg = *frm.msgPadrao;
    const TDateTime today = Date();
    // The time of day is dropped, so a flight that left earlier today is not taken for one of a
    // past day.
    const TDateTime planDate = DateOf(cds.FieldByName("DTHRPLAVOOPV").AsDateTime());
    // 1. A plan of a past day.
    if (today > planDate && !Ask(msg, "manut_bloq")) {
        cds.Cancel();
        throw EAbort();
    }
    // 2. A cancelled flight.
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (segment && Trim(segment->IDSITABASPV) == "3") {
        cds.Cancel();
        MensErro(msg.Msg("nao_manut_voocancel"));
    }
    // 3. The airline's limit before take-off, on the flight data's date and take-off.
    if (planDate >= today) {
        TClientDataSet& flight = *frm.cdsPlanoVoo;
        const bool flightRow = flight.Active() && !flight.IsEmpty();
        // Without a flight row the forecast's own date is used and the take-off counts as "0000".
        const TDateTime day =
            flightRow ? DateOf(flight.FieldByName("DTHRPLAVOOPV").AsDateTime()) : planDate;
        const std::string takeOff =
            TimeOrMidnight(flightRow ? flight.FieldByName("HRPREVDECPV").AsString() : "");
        const std::string limit = TimeOrMidnight(stNrHrLimPrev);
        // The deadline is the take-off less the limit, worked out as a day and a time apart
        // because it can fall on the day before: take-off 0130 less a limit of 0200 is 2330 of the
        // previous day.
        const TDateTime deadlineDay = SubtHtoD(limit, day, takeOff);
        const std::string deadlineTime = SubtHtoH(takeOff, limit);
        // The time must come as four digits: "2330" is cut into "23:30" for StrToTime. Passing the
        // day through text leaves a bare date, to which the time is added as a fraction of a day.
        const TDateTime deadline =
            StrToDate(DateToStr(deadlineDay)) +
            StrToTime(deadlineTime.substr(0, 2) + ":" + deadlineTime.substr(2, 2));
        if (Now() > deadline && !Ask(msg, "not_altera")) {
            cds.Cancel();
            throw EAbort();
        }
    }
    // 4. The class.
    Vd_Classe(true);
    // 5. The passengers.
    TField& pax = cds.FieldByName("QTTOTPAXAT");
    // Null and zero are refused alike but with different messages. The grid moves to the field
    // before the message, so the operator ends up on the cell to correct.
    if (pax.IsNull() || pax.AsFloat() <= 0) {
        frm.dbgPadrao->SetSelectedField(&pax);
        MensErro(msg.Msg(pax.IsNull() ? "Qdte_Pax_null" : "Qtde_Zerada"));
    }
    // 6. The class's configured capacity.
    TField& standby = cds.FieldByName("QTPAXSBY");
    // Each count loses its fraction before the sum, and a null stand-by counts as 0: 100.9
    // passengers and 2.9 stand-by ask for 102.
    const double asked =
        std::trunc(standby.IsNull() ? 0.0 : standby.AsFloat()) + std::trunc(pax.AsFloat());
    // Reaching the capacity exactly raises no question. CapacidadeClasse gives 0 when nothing is
    // configured, so a single passenger is then already over it.
    if (asked > CapacidadeClasse() && !Ask(msg, "Qtde_Maior_Suportada"))
        throw EAbort();
    // 7. The billing lock (the guard cancels the change on No).
    if (!frm.Vd_PeriodoFaturamento(&cds))
        throw EAbort();
    // 8. Who changed it.
    cds.FieldByName("CDUSRRESPPP").SetAsString(LoginContext().operatorCode);
    // 9. The empty fields, in field order.
    std::string empty;
    // Runs last so that the class code and the operator, filled in by the steps above, are not
    // listed as empty. Each name is followed by a bar, the last one too, as in
    // "QTPAXSBY|IDBREAKGERA|".
    for (int i = 0; i < cds.FieldCount(); ++i) {
        TField& field = cds.Fields(i);
        if (field.IsNull() || field.AsString().empty())
            empty += field.FieldName() + "|";
    }
    // Kept in a member because the list is sent only later, with the delta, by
    // cdsPrevisaoPaxAfterPost.
    stCamposNulos = empty;
}

// Looks for the class's total from the most specific setting to the most general: the flight and
// segment, then the aircraft prefix, then the equipment. The first total found wins and the later
// queries are not opened. It needs CDCLASSE in the current row, so Vd_Classe must have run before.
double TForecastPage::CapacidadeClasse() {
    TClientDataSet& cds = *frm.cdsPrevisaoPax;
    auto text = [&cds](const char* field) { return Trim(cds.FieldByName(field).AsString()); };
    // Closes the query first so that it runs again with the new parameters. A row whose total is
    // empty counts as not found and the search goes on, while a stored 0 is an answer and ends it.
    auto open = [&](TADOIBQuery& q, std::initializer_list<std::pair<const char*, std::string>> ps) {
        q.Close();
        for (const auto& [name, value] : ps)
            q.ParamByName(name).SetAsString(value);
        q.Open();
        return !q.IsEmpty() && !q.FieldByName("VRQTTOTAL").AsString().empty();
    };
    if (open(*qryConfigVoo, {{"P_CDFILIAL", text("CDFILIAL")},
                             {"P_CDCIA", text("CDCIA")},
                             {"P_NRVOO", text("NRVOO")},
                             {"P_CDTRECHO", text("CDTRECHO")},
                             {"P_CDCLASSE", text("CDCLASSE")}}))
        return qryConfigVoo->FieldByName("VRQTTOTAL").AsFloat();

    // The aircraft page's equipment counts only while it is the flight data's.
    std::string equipment, prefix;
    TClientDataSet& flight = *frm.cdsPlanoVoo;
    const bool flightRow = flight.Active() && !flight.IsEmpty();
    // The component is looked up by name; if it is missing or of another type the pointer is null
    // and the query below supplies the equipment.
    auto* qryEquip = dynamic_cast<TClientDataSet*>(frm.FindComponent("qryEquip"));
    if (flightRow && qryEquip && qryEquip->Active() && !qryEquip->IsEmpty() &&
        !Trim(qryEquip->FieldByName("CDEQUIP").AsString()).empty() &&
        Trim(qryEquip->FieldByName("CDEQUIP").AsString()) ==
            Trim(flight.FieldByName("CDEQUIP").AsString())) {
        equipment = Trim(qryEquip->FieldByName("CDEQUIP").AsString());
        prefix = Trim(flight.FieldByName("SGPREFIXO").AsString());
    } else {
        // Reads equipment and prefix by branch, airline and flight number only; the segment takes
        // no part in this lookup.
        qryVerifVoo->Close();
        qryVerifVoo->ParamByName("P_CDFILIAL").SetAsString(text("CDFILIAL"));
        qryVerifVoo->ParamByName("P_CDCIA").SetAsString(text("CDCIA"));
        qryVerifVoo->ParamByName("P_NRVOO").SetAsString(text("NRVOO"));
        qryVerifVoo->Open();
        equipment = Trim(qryVerifVoo->FieldByName("CDEQUIP").AsString());
        prefix = Trim(qryVerifVoo->FieldByName("SGPREFIXO").AsString());
    }
    if (open(*qryConfigPref, {{"P_CDFILIAL", text("CDFILIAL")},
                              {"P_CDCIA", text("CDCIA")},
                              {"P_CDCLASSE", text("CDCLASSE")},
                              {"P_SGPREFIXO", prefix}}))
        return qryConfigPref->FieldByName("VRQTTOTAL").AsFloat();
    if (open(*qryConfigEqui, {{"P_CDFILIAL", text("CDFILIAL")},
                              {"P_CDCIA", text("CDCIA")},
                              {"P_CDCLASSE", text("CDCLASSE")},
                              {"P_CDEQUIP", equipment}}))
        return qryConfigEqui->FieldByName("VRQTTOTAL").AsFloat();
    // No level has a total; the caller then asks the operator instead of refusing the row.
    return 0;
}

// Turns the class typed in SGCLASSE into the code and kind the server holds for this flight, and
// writes both into the row. A blank class is an error only when required is true; otherwise it is
// left alone.
void TForecastPage::Vd_Classe(bool required) {
    TClientDataSet& cds = *frm.cdsPrevisaoPax;
    TField& sg = cds.FieldByName("SGCLASSE");
    try {
        if (Trim(sg.AsString()).empty()) {
            if (required)
                MensErro(frm.msgPadrao->Msg("classe_null"));
            return;
        }
        TVOOTRECHO* segment = frm.TrechoSelecionado();
        if (!segment)
            throw Exception("Escolha o trecho do vôo antes de informar a classe.");
        // The key goes into local variables because the call takes their addresses.
        Variant branch = segment->CDFILIAL, airline = segment->CDCIA, flight = segment->NRVOO,
                code = segment->CDTRECHO, date = Variant::FromDateTime(segment->DTHRPLAVOOPV);
        cdsVdClasseCia->SetData(
            frm.Chama("GetVdClasseCia", {&branch, &airline, &flight, &code, &date, sg.AsString()}));
        // An empty answer means the server knows no such class for this segment and date.
        if (cdsVdClasseCia->IsEmpty())
            MensErro(frm.msgPadrao->Msg("classe_erro"));
        cds.FieldByName("CDCLASSE").SetAsString(cdsVdClasseCia->FieldByName("CDCLASSE").AsString());
        // These crew kinds are also the ones dtsPrevPaxDataChange closes to editing once the row
        // is stored, so a change to the list here concerns that method too.
        const std::string kind = cdsVdClasseCia->FieldByName("IDCLASSE").AsString();
        cds.FieldByName("IDCLASSE").SetAsString(kind);
        // Crew classes take no stand-by.
        if (cds.State() == TDataSetState::dsInsert && (kind == "2" || kind == "3" || kind == "5"))
            cds.FieldByName("QTPAXSBY").SetAsFloat(0);
    } catch (...) {
        // Whatever failed, the cursor goes back to the class, but only if the grid is showing this
        // set. The exception then travels on, which is what stops the post.
        if (frm.dtsPadrao->DataSet() == &cds && frm.dbgPadrao->SelectedField() != &sg)
            frm.dbgPadrao->SetSelectedField(&sg);
        throw;
    }
}

// By now the row is already posted in the local set, so a failure on the server has to be undone
// here rather than merely reported.
void TForecastPage::cdsPrevisaoPaxAfterPost(TClientDataSet& cds) {
    try {
        TShowAvi busy(&frm, 1);
        if (cds.ChangeCount() > 0) {
            Variant empty = stCamposNulos;
            frm.Chama("SetPrevisaoPax", {cds.Delta(), &empty, LoginContext().operatorCode});
        }
        // Merged only after the server call has returned. Until then the change stays in the log,
        // where CancelUpdates can still take it back; left there after success, it would be sent
        // again with the next delta.
        if (cds.LogChanges())
            cds.MergeChangeLog();
    } catch (...) {
        TServerErrorCall call;
        call.catalog = frm.msgPadrao;
        // The order matters: the refused change is dropped first, then the stored rows are loaded
        // in place of the local ones.
        call.undo = [this, &cds] {
            cds.CancelUpdates();
            RecarregaPrevisao();
        };
        ApplyServerErrorRule(std::current_exception(), call);
    }
}

void TForecastPage::RecarregaPrevisao() {
    // What another operator stored since the last load (a refused post).
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (!segment)
        return;
    Variant branch = segment->CDFILIAL, airline = segment->CDCIA, flight = segment->NRVOO,
            code = segment->CDTRECHO, date = Variant::FromDateTime(segment->DTHRPLAVOOPV);
    TShowAvi busy(&frm, 6);
    // The current class is noted before SetData replaces the rows, so the cursor can return to it;
    // if the class is no longer stored, Locate finds nothing.
    const Variant classe = frm.cdsPrevisaoPax->Active() && !frm.cdsPrevisaoPax->IsEmpty()
                               ? frm.cdsPrevisaoPax->FieldByName("CDCLASSE").AsVariant()
                               : Variant();
    frm.cdsPrevisaoPax->SetData(
        frm.Chama("GetPrevisaoPax", {&branch, &airline, &flight, &code, &date}));
    if (!classe.IsNull())
        frm.cdsPrevisaoPax->Locate("CDCLASSE", classe);
}

void TForecastPage::cdsPrevisaoPaxBeforeDelete(TClientDataSet&) {
    // The class deletion's checks and questions, before the row leaves the set; a refusal
    // stops the deletion without a further message.
    if (!ChecaExclusaoClasse())
        throw EAbort();
}

// The row has already left the local set; the change log still holds the deletion, and that is
// what the delta carries to the server.
void TForecastPage::cdsPrevisaoPaxAfterDelete(TClientDataSet& cds) {
    try {
        if (cds.ChangeCount() > 0) {
            TShowAvi busy(&frm, 1);
            Variant empty = stCamposNulos;
            frm.Chama("SetPrevisaoPax", {cds.Delta(), &empty, LoginContext().operatorCode});
            cds.MergeChangeLog();
        }
        // Regeneration follows whether rows remain (the screen's command rule).
        frm.HabilitaComandos();
    } catch (...) {
        // The deleted row must not go out again with the next post.
        TServerErrorCall call;
        call.catalog = frm.msgPadrao;
        call.bareKeys = {"erro_deliv_classe"};
        // Undone before the error rule is applied, so the set is restored even if the rule leaves
        // by an exception.
        cds.CancelUpdates();
        ApplyServerErrorRule(std::current_exception(), call);
    }
    // Shows the log of the row that is current now, after a success or after a refusal the rule
    // has handled.
    if (!cds.IsEmpty())
        CarregaLogPrevPax();
}

// Uses the current row's own key, not the selected segment's. A row without a class, such as one
// just inserted, has no log to ask for, so the previous class's entries are cleared instead.
void TForecastPage::CarregaLogPrevPax() {
    TClientDataSet& cds = *frm.cdsPrevisaoPax;
    TClientDataSet& log = *frm.cdsLogPrevPax;
    if (!cds.Active() || cds.IsEmpty() || Trim(cds.FieldByName("CDCLASSE").AsString()).empty()) {
        if (log.Active())
            log.EmptyDataSet();
        return;
    }
    TShowAvi busy(&frm, 1);
    log.SetData(frm.Chama(
        "GetLogPrevPax",
        {cds.FieldByName("CDFILIAL").AsVariant(), cds.FieldByName("CDCIA").AsVariant(),
         cds.FieldByName("NRVOO").AsVariant(), cds.FieldByName("CDTRECHO").AsVariant(),
         cds.FieldByName("CDCLASSE").AsVariant(), cds.FieldByName("DTHRPLAVOOPV").AsVariant()}));
}

// Each change of row therefore costs a server call.
void TForecastPage::cdsPrevisaoPaxAfterScroll(TClientDataSet&) {
    CarregaLogPrevPax();
}

// The class can be typed or picked only while a row is being inserted; in a stored row its column
// is read-only, so another class means another row.
void TForecastPage::dtsPrevPaxStateChange(TDataSource& source) {
    const bool inserting = source.State() == TDataSetState::dsInsert;
    TDBGrid& grid = *frm.dbgPadrao;
    for (int i = 0; i < grid.Columns().Count(); ++i) {
        TColumn& column = grid.Columns()[i];
        if (column.FieldName() != "SGCLASSE")
            continue;
        column.SetReadOnly(!inserting);
        column.SetButtonStyle(inserting ? TColumnButtonStyle::cbsEllipsis
                                        : TColumnButtonStyle::cbsAuto);
    }
}

void TForecastPage::dtsPrevPaxDataChange(TDataSource& source, TField*) {
    TClientDataSet* cds = source.DataSet();
    // The grid is shared between sets, so its options are touched only while it shows this one.
    if (!cds || !cds->Active() || frm.dtsPadrao->DataSet() != cds)
        return;
    const bool inserting = source.State() == TDataSetState::dsInsert;
    // A new row or an empty set can always be typed into; a stored row only while its service is
    // not cancelled.
    bool editing = inserting || cds->IsEmpty() ||
                   Trim(cds->FieldByName("STSERVICO").AsString()) != frm.msgPadrao->Msg("canc");
    // Crew kinds override the rule above: a stored row of kind "2" stays closed even with a normal
    // service, while the same kind is open during its insert.
    if (!inserting && !cds->IsEmpty()) {
        const std::string kind = Trim(cds->FieldByName("IDCLASSE").AsString());
        if (kind == "2" || kind == "3" || kind == "5")
            editing = false;
    }
    TDBGrid& grid = *frm.dbgPadrao;
    // Only the editing flag changes; the grid's other options are kept.
    grid.SetOptions(editing ? (grid.Options() | dgEditing) : (grid.Options() & ~dgEditing));
}
