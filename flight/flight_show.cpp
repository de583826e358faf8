// Showing the flight data row (equipment, situation, remark caption) and the aircraft lookups
// while the operator types or searches.
#include "flight/flight_page.h"
#include "module/frm_altera_plano.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"

namespace {

// Runs `body` with the handler detached, attaching it again also when `body` raises.
template <class Handler, class Body> void Detached(Handler& handler, Body&& body) {
    // The reference must be the control's own event member, since emptying it is what silences the
    // event. The handler is copied first so that it can be put back.
    Handler saved = handler;
    handler = nullptr;
    try {
        body();
    } catch (...) {
        handler = saved;
        throw;
    }
    handler = saved;
}

} // namespace

// Brings the unbound controls into line with the row. Besides scrolling, it runs after a cancel,
// after a post and after a failed send, so it must work in any of those states.
void TFlightPage::cdsPlanoVooAfterScroll(TClientDataSet& cds) {
    // With the handler attached, setting the text would look like typing: edtSgEquipChange would
    // put the row in edit and clear its prefix and aircraft.
    Detached(edtSgEquip->OnChange, [&] {
        edtSgEquip->SetText(cds.FieldByName("SGEQUIP").AsString());
        edtDsEquip->SetText(cds.FieldByName("DSEQUIP").AsString());
    });
    const std::string situation = cds.FieldByName("IDSITABASPV").AsString();
    // Both cancellation handlers are detached, because checking a button from code can raise its
    // click and would then act as if the operator had asked for a cancellation.
    Detached(rdbCancelado->OnClick, [&] {
        Detached(rdbCancCob->OnClick, [&] {
            TRadioButton* const buttons[] = {rdbPendente, rdbAtendido, rdbCancelado, rdbCancCob};
            // Position i stands for code '1' + i: situation \"3\" matches i = 2 and checks
            // rdbCancelado. An empty or different code leaves all four unchecked.
            for (int i = 0; i < 4; ++i)
                buttons[i]->SetChecked(situation == std::string(1, char('1' + i)));
            // With situation \"2\" only the cancellation with charge is available, and with \"3\"
            // rdbCancCob is disabled while rdbCancelado is not. During an edit both are disabled,
            // as AfterEdit also does when it begins.
            rdbCancelado->SetEnabled(situation != "2" && !cds.Editing());
            rdbCancCob->SetEnabled(situation != "3" && !cds.Editing());
        });
    });
    grbObsPlanoVoo->SetCaption(
        frm.msgPadrao->Msg(situation == "1" || situation == "2" ? "Obs2" : "Obs"));
    // The movement date is typed only where the segment's rule does not derive it (a typed
    // date would be overwritten by the post).
    bool derived = true;
    // With no row to ask about, derived stays true and the date remains read-only.
    if (cds.Active() && !cds.IsEmpty()) {
        for (const char* field : {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO"})
            qryVooTrechoAux->ParamByName(std::string("P_") + field)
                .SetAsString(cds.FieldByName(field).AsString());
        qryVooTrechoAux->Open();
        const std::string rule = qryVooTrechoAux->IsEmpty()
                                     ? std::string()
                                     : qryVooTrechoAux->FieldByName("IDTIPAJUSFAT").AsString();
        // Must agree with AjustaDataMovimento: no rule, \"1\" and \"2\" are the cases in which it
        // writes the date. A rule added there needs adding here too.
        derived = rule.empty() || rule == "1" || rule == "2";
    }
    depDtAbastPla->SetReadOnly(derived);
}

// Cancelling restores the fields, but the unbound equipment edits and radio buttons do not follow
// by themselves, so the row is shown again.
void TFlightPage::cdsPlanoVooAfterCancel(TClientDataSet& cds) {
    cdsPlanoVooAfterScroll(cds);
}

void TFlightPage::AbreEquip(const std::string& abbreviation) {
    qryEquip->ParamByName("P_CDFILIAL")
        .SetAsString(frm.cdsCompanhia->FieldByName("CDFILIAL").AsString());
    qryEquip->ParamByName("P_CDCIA").SetAsString(frm.cdsCompanhia->FieldByName("CDCIA").AsString());
    qryEquip->ParamByName("P_SGEQUIP").SetAsString(abbreviation);
    qryEquip->Open();
}

void TFlightPage::AbrePrefixo(const std::string& prefix, const std::string& all) {
    qryPrefixo->ParamByName("P_CDFILIAL")
        .SetAsString(frm.cdsCompanhia->FieldByName("CDFILIAL").AsString());
    qryPrefixo->ParamByName("P_CDCIA").SetAsString(
        frm.cdsCompanhia->FieldByName("CDCIA").AsString());
    qryPrefixo->ParamByName("P_SGPREFIXO").SetAsString(prefix);
    qryPrefixo->ParamByName("P_TODOS").SetAsString(all);
    qryPrefixo->Open();
}

// Keeps the row's aircraft equal to what is typed. Each change empties the prefix and equipment
// fields, and only an exact abbreviation fills the equipment again, so a half-typed one leaves
// them empty.
void TFlightPage::edtSgEquipChange(TComponent*) {
    TClientDataSet& cds = *frm.cdsPlanoVoo;
    // Has to come before the fields are cleared: Edit raises AfterEdit, which records in lidos_
    // the old prefix and equipment that the post compares with.
    if (cds.State() == TDataSetState::dsBrowse)
        cds.Edit();
    edtDsEquip->SetText("");
    Detached(dbeSgPrefixo->OnChange, [&] {
        dbeSgPrefixo->SetText("");
        cds.FieldByName("SGPREFIXO").Clear();
    });
    // Cleared before the lookup, so a text without a match cannot keep the previous aircraft's
    // code.
    for (const char* field : {"CDEQUIP", "SGEQUIP", "DSEQUIP"})
        cds.FieldByName(field).Clear();
    const std::string text = edtSgEquip->Text();
    if (text.empty())
        return;
    AbreEquip(text);
    if (qryEquip->IsEmpty())
        return;
    for (const char* field : {"SGEQUIP", "DSEQUIP", "CDEQUIP"})
        cds.FieldByName(field).SetAsString(qryEquip->FieldByName(field).AsString());
    edtDsEquip->SetText(qryEquip->FieldByName("DSEQUIP").AsString());
}

void TFlightPage::edtSgEquipExit(TComponent*) {
    Vd_SgEquip(false);
}

void TFlightPage::Vd_SgEquip(bool required) {
    const std::string text = edtSgEquip->Text();
    if (text.empty()) {
        if (!required)
            return;
        if (edtSgEquip->CanFocus())
            edtSgEquip->SetFocus();
        MensErro(frm.msgPadrao->Msg("equip_null"));
    }
    // Looked up again because qryEquip may hold an older result: dbeSgPrefixoChange, for one,
    // fills the edit without opening this query.
    AbreEquip(text);
    if (qryEquip->IsEmpty()) {
        if (edtSgEquip->CanFocus())
            edtSgEquip->SetFocus();
        MensErro(frm.msgPadrao->Msg("equip_erro"));
    }
}

void TFlightPage::btnPesqEquipClick(TComponent*) {
    // Remembered so that closing the search without a choice can bring back the result the query
    // held before.
    const std::string remembered = qryEquip->ParamByName("P_SGEQUIP").AsString();
    AbreEquip("TODOSEQUIP");
    if (Pesquisar(*dtsEquip, frm.msgPadrao->Msg("equipamento"))) {
        // Setting the text runs edtSgEquipChange, which puts the row in edit and copies the chosen
        // aircraft into it.
        edtSgEquip->SetText(qryEquip->FieldByName("SGEQUIP").AsString());
    } else {
        AbreEquip(remembered);
    }
}

void TFlightPage::dbeSgPrefixoChange(TComponent*) {
    TClientDataSet& cds = *frm.cdsPlanoVoo;
    const std::string text = dbeSgPrefixo->Text();
    // The bound edit also changes when another row is shown; outside an edit that must not write
    // to the row.
    if (!cds.Editing() || text.empty())
        return;
    AbrePrefixo(text, "");
    if (qryPrefixo->IsEmpty())
        return;
    for (const char* field : {"SGPREFIXO", "CDEQUIP", "SGEQUIP", "DSEQUIP"})
        cds.FieldByName(field).SetAsString(qryPrefixo->FieldByName(field).AsString());
    // Detached because edtSgEquipChange would erase the prefix that has just been found.
    Detached(edtSgEquip->OnChange, [&] {
        edtSgEquip->SetText(qryPrefixo->FieldByName("SGEQUIP").AsString());
        edtDsEquip->SetText(qryPrefixo->FieldByName("DSEQUIP").AsString());
    });
}

// Also called by cdsPlanoVooBeforePost, so an unknown prefix stops there even if the edit was
// never left. An empty prefix is accepted.
void TFlightPage::dbeSgPrefixoExit(TComponent*) {
    const std::string text = dbeSgPrefixo->Text();
    if (text.empty())
        return;
    AbrePrefixo(text, "");
    if (qryPrefixo->IsEmpty()) {
        if (dbeSgPrefixo->CanFocus())
            dbeSgPrefixo->SetFocus();
        MensErro(frm.msgPadrao->Msg("pref_erro"));
    }
}

void TFlightPage::btnPesqPrefixoClick(TComponent*) {
    const std::string prefix = qryPrefixo->ParamByName("P_SGPREFIXO").AsString();
    const std::string all = qryPrefixo->ParamByName("P_TODOS").AsString();
    AbrePrefixo("", "TODOS");
    if (Pesquisar(*dtsPrefixo, frm.msgPadrao->Msg("prefixo"))) {
        // The edit has to begin before the text is set, since dbeSgPrefixoChange ignores changes
        // outside an edit and the equipment would not follow the chosen prefix.
        if (frm.cdsPlanoVoo->State() == TDataSetState::dsBrowse)
            frm.cdsPlanoVoo->Edit();
        dbeSgPrefixo->SetText(qryPrefixo->FieldByName("SGPREFIXO").AsString());
    } else {
        AbrePrefixo(prefix, all);
    }
}
