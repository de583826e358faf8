// The flight data post: the checks in their order, the questions when the aircraft changed,
// the cancellation time and movement date, and sending the change to the server.
#include <cmath>

#include "flight/flight_page.h"
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "platform/data/clock.h"
#include "platform/data/exceptions.h"

namespace {

// Guards the posting of the flight row and then sends it to the server. Before the post, the
// times, the aircraft and the billing period are checked, and a changed aircraft leads to
// questions whose answers continue or abort it; the cancellation time and movement date are filled
// in last. After the post, the change log goes to SetPlanoVoo and is merged on success or undone
// on failure. The old aircraft comes from lidos_, filled when the edit began, and boMudouEquip
// carries the news of a changed aircraft from one event to the other. TimeEdit finds the edit that
// should receive the focus and takes any name other than its first three as QTHRKDTDESPV.
TDBEdit* TimeEdit(TFlightPage& page, const std::string& field) {
    if (field == "HRPREVPOUPV")
        return page.dbePouso;
    if (field == "HRPREVDECPV")
        return page.dbeDeco;
    if (field == "QTHRKDTCARPV")
        return page.dbeKdtPouso;
    return page.dbekdtDeco;
}

// "HHMM": exactly four digits, hours 00..23 and minutes 00..59.
bool ValidTime(const std::string& value) {
    // Length and digits are tested first, so the conversions at the end work on two digits each
    // and cannot throw.
    if (value.size() != 4)
        return false;
    for (char c : value)
        if (c < '0' || c > '9')
            return false;
    // \"2359\" passes, \"2400\" fails on the hours and \"1260\" on the minutes.
    return std::stoi(value.substr(0, 2)) <= 23 && std::stoi(value.substr(2, 2)) <= 59;
}

void Focus(TWinControl* control) {
    if (control && control->CanFocus())
        control->SetFocus();
}

} // namespace

// An empty time passes here, so a field can be left blank while editing; cdsPlanoVooBeforePost is
// where it becomes required.
void TFlightPage::Valida_Hora(const std::string& field) {
    const std::string value = frm.cdsPlanoVoo->FieldByName(field).AsString();
    if (value.empty() || ValidTime(value))
        return;
    Focus(TimeEdit(*this, field));
    // Builds a readable form of the bad value: \"2575\" is shown as \"25:75\" and \"7\" as \"7:\".
    // The size test keeps substr from starting beyond the end of a one-character value, which
    // would throw.
    const std::string hours = value.substr(0, std::min<std::size_t>(2, value.size()));
    const std::string minutes = value.size() > 2 ? value.substr(2, 2) : "";
    MensErro(hours + ":" + minutes + frm.msgPadrao->Msg("hr_inv"));
}

void TFlightPage::cdsPlanoVooBeforePost(TClientDataSet& cds) {
    // Repeated here because OnExit runs only when an edit loses the focus, and a post can begin
    // while the operator is still in it.
    for (const char* field : {"HRPREVPOUPV", "HRPREVDECPV", "QTHRKDTCARPV", "QTHRKDTDESPV"})
        Valida_Hora(field);
    // With true, an empty equipment is refused as well; leaving the edit passes false and
    // tolerates it.
    Vd_SgEquip(true);
    dbeSgPrefixoExit(dbeSgPrefixo);
    const std::pair<const char*, const char*> required[] = {{"HRPREVPOUPV", "Pouso_Deve"},
                                                            {"HRPREVDECPV", "Deco_Deve"},
                                                            {"QTHRKDTCARPV", "KdtPouso_Deve"},
                                                            {"QTHRKDTDESPV", "KdtDeco_Deve"}};
    for (const auto& [field, key] : required) {
        if (cds.FieldByName(field).AsString().empty()) {
            Focus(TimeEdit(*this, field));
            MensErro(frm.msgPadrao->Msg(key));
        }
    }
    // Outside the try below, so a refusal up to this point does not cancel the edit and the typed
    // values stay on the row.
    if (!frm.Vd_PeriodoFaturamento(&cds))
        throw EAbort();

    // From here on any exception, including a refused question, cancels the edit and drops the
    // typed values.
    try {
        // Cleared first, so that cdsPlanoVooAfterPost does not report a change left over from an
        // earlier post that failed.
        boMudouEquip = false;
        // A field that was not recorded, or was null, counts as an empty string, so it can be
        // compared with the row's present text.
        auto old = [this](const char* field) {
            auto it = lidos_.find(field);
            return it == lidos_.end() || it->second.IsNull() ? std::string()
                                                             : it->second.AsString();
        };
        const std::string oldPrefix = old("SGPREFIXO"), oldEquip = old("CDEQUIP");
        // The order of these five values is the argument order of the server calls. Each call
        // builds a new vector, so the prefix and equipment can be appended to one without
        // affecting another.
        auto key = [&cds] {
            return std::vector<TCallArg>{
                cds.FieldByName("CDFILIAL").AsVariant(), cds.FieldByName("CDCIA").AsVariant(),
                cds.FieldByName("NRVOO").AsVariant(), cds.FieldByName("CDTRECHO").AsVariant(),
                cds.FieldByName("DTHRPLAVOOPV").AsVariant()};
        };
        {
            TShowAvi busy(&frm, 1);
            cdsTestaDelivery->SetData(frm.Chama("GetTestaDelivery", key()));
            const std::string newPrefix = cds.FieldByName("SGPREFIXO").AsString();
            const std::string newEquip = cds.FieldByName("CDEQUIP").AsString();
            // A change of either one is enough: a new prefix with the same equipment also goes
            // through the questions.
            if (oldPrefix != newPrefix || oldEquip != newEquip) {
                std::vector<TCallArg> args = key();
                args.emplace_back(newPrefix);
                args.emplace_back(newEquip);
                cdsValidaQtPax->SetData(frm.Chama("GetValidaQtPax", args));
                if (!cdsValidaQtPax->IsEmpty() &&
                    frm.msgPadrao->ShowMsg("Qtde_Maior_Suportada", TMsgDlgType::mtConfirmation,
                                           mbYesNo) != 6)
                    throw EAbort();
                // With a DSITEM \"2\" row, updating the configuration is not offered. Mind the
                // answer 10: here it keeps the present configuration, while in the other branch it
                // starts TrocaEquipamento and 11 keeps the configuration.
                if (cdsTestaDelivery->Locate("DSITEM", Variant("2"))) {
                    const int answer =
                        frm.msgPadrao->ShowMsgAlert("alt_config1", TMsgDlgType::mtInformation,
                                                    {"mant_config_atual", "btnCanc"});
                    if (answer != 10)
                        throw EAbort();
                } else {
                    const int answer = frm.msgPadrao->ShowMsgAlert(
                        "alt_config", TMsgDlgType::mtInformation,
                        {"atualiza_config", "mant_config_atual", "btnCanc"});
                    if (answer == 10)
                        TrocaEquipamento();
                    else if (answer != 11)
                        throw EAbort();
                }
            }
        }
        // Stamped before the row is stored, so the time travels in the same change as the
        // situation.
        if (cds.FieldByName("IDSITABASPV").AsString() == "3")
            cds.FieldByName("DTHRCANCPV").SetAsDateTime(Now());
        AjustaDataMovimento();
    } catch (...) {
        // The edit may already have ended by the time the exception arrives, so it is cancelled
        // only if still open. Rethrowing is what stops the post.
        if (cds.Editing())
            cds.Cancel();
        throw;
    }
}

// Starts from the date in the header. Without a rule or with \"1\" that date is used as it is,
// with \"2\" it may move by one day, and any other rule leaves the typed date alone.
void TFlightPage::AjustaDataMovimento() {
    TClientDataSet& cds = *frm.cdsPlanoVoo;
    for (const char* field : {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO"})
        qryVooTrechoAux->ParamByName(std::string("P_") + field)
            .SetAsString(cds.FieldByName(field).AsString());
    qryVooTrechoAux->Open();
    const TDateTime d = frm.depPlanoVoo->Date();
    const std::string rule =
        qryVooTrechoAux->IsEmpty() ? "" : qryVooTrechoAux->FieldByName("IDTIPAJUSFAT").AsString();
    TField& movement = cds.FieldByName("DTHRABASTPV");
    if (rule.empty() || rule == "1") {
        movement.SetAsDateTime(d);
        return;
    }
    if (rule != "2")
        return;
    const std::string takeOff = cds.FieldByName("HRPREVDECPV").AsString();
    if (takeOff.empty()) {
        movement.SetAsDateTime(d);
        return;
    }
    // The branch's hours to GMT, from the header's branch parameters (-3 when not given): as
    // the billing-period guard of this post has just read them, else as the header holds them.
    int gmt = -3;
    TClientDataSet* params =
        frm.cdsParamComisAux->Active() ? frm.cdsParamComisAux : frm.cdsParamComis;
    // The fraction is cut towards zero, so -3.5 counts as -3.
    if (params->Active() && !params->IsEmpty() && !params->FieldByName("QTHRDIFGMT").IsNull())
        gmt = static_cast<int>(std::trunc(params->FieldByName("QTHRDIFGMT").AsFloat()));
    // Subtracting the offset gives the GMT hour; minutes play no part. With -3, \"2230\" gives 25
    // and moves to the next day, while \"2030\" gives 23 and stays. With +2, \"0130\" gives -1 and
    // moves to the day before.
    const int h = std::stoi(takeOff.substr(0, 2)) - gmt;
    movement.SetAsDateTime(h > 23 ? d + 1 : h < 0 ? d - 1 : d);
}

void TFlightPage::cdsPlanoVooAfterPost(TClientDataSet& cds) {
    if (cds.ChangeCount() > 0) {
        try {
            TShowAvi busy(&frm, 1);
            frm.Chama("SetPlanoVoo", {cds.Delta()});
        } catch (...) {
            // The server did not take the change, so the local copy is put back and shown again
            // before the error goes on to the caller.
            cds.CancelUpdates();
            cdsPlanoVooAfterScroll(cds);
            throw;
        }
        // Done only after the server call has succeeded. Without it the same changes would remain
        // in the log and be sent again with the next post.
        cds.MergeChangeLog();
        // Keeps the header's own copy of the segment in step with the posted row; there may be no
        // selected segment.
        if (TVOOTRECHO* segment = frm.TrechoSelecionado()) {
            segment->IDSITABASPV = cds.FieldByName("IDSITABASPV").AsString();
            segment->HRPREVDECPV = cds.FieldByName("HRPREVDECPV").AsString();
        }
    }
    if (boMudouEquip) {
        frm.msgPadrao->ShowMsg("atualiza_sucesso", TMsgDlgType::mtInformation, mbOK);
        boMudouEquip = false;
    }
    cdsPlanoVooAfterScroll(cds);
}
