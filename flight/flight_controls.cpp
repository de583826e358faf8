// The flight page's controls in their tab order, and the queries it looks aircraft and the
// segment's rule up with.
#include "flight/flight_page.h"
#include "module/frm_altera_plano.h"

namespace {

// Creates the page's input controls under tshTrocaPref and prepares the lookup queries and client
// sets behind them, without opening any. Build calls BuildQueries and then BuildControls, after
// making the tab sheet, both search buttons and grbCaracteristica, which BuildControls uses
// through their pointers. The data-bound edits exchange values with the flight row through
// frm.dtsPlanoVoo, while the equipment edits and the radio buttons are unbound and depend on the
// event handlers to stay in step with it. SetSql gives one statement to all three SQL lists of a
// query, so a change to the text reaches each of them.
void SetSql(TADOIBQuery& query, const std::string& text) {
    query.SQL.Add(text);
    query.SQL_IB.Add(text);
    query.SQL_ORACLE.Add(text);
}

} // namespace

void TFlightPage::BuildControls() {
    auto label = [this](const char* name, const char* caption, TWinControl* parent, int left,
                        int top) {
        TLabel& l = frm.Make<TLabel>(name);
        l.SetParent(parent);
        l.SetCaption(caption);
        l.SetBounds(left, top, 80, 13);
    };
    // Returns the pointer so that the caller can keep it in a member and add the tab order, colour
    // and handlers that differ between edits.
    auto dbEdit = [this](const char* name, const char* field, TWinControl* parent, int left,
                         int top, int width) {
        TDBEdit& e = frm.Make<TDBEdit>(name);
        e.SetParent(parent);
        e.SetDataSource(frm.dtsPlanoVoo);
        e.SetDataField(field);
        e.SetBounds(left, top, width, 21);
        return &e;
    };

    label("lblSgEquip", "Equipamento", tshTrocaPref, 8, 8);
    // A plain edit, not bound to the row: what is typed here reaches CDEQUIP, SGEQUIP and DSEQUIP
    // only when edtSgEquipChange finds a matching aircraft.
    edtSgEquip = &frm.Make<TEdit>("edtSgEquip");
    edtSgEquip->SetParent(tshTrocaPref);
    edtSgEquip->SetMaxLength(10);
    edtSgEquip->SetColor(clInfoBk);
    edtSgEquip->SetBounds(8, 24, 110, 21);
    edtSgEquip->SetTabOrder(0);
    edtSgEquip->OnChange = [this](TComponent* s) { edtSgEquipChange(s); };
    edtSgEquip->OnExit = [this](TComponent* s) { edtSgEquipExit(s); };
    btnPesqEquip->SetHint("Pesquisar");
    btnPesqEquip->OnClick = [this](TComponent* s) { btnPesqEquipClick(s); };
    edtDsEquip = &frm.Make<TEdit>("edtDsEquip");
    edtDsEquip->SetParent(tshTrocaPref);
    // Disabled because the description is only shown; the handlers fill it from the row or from a
    // lookup.
    edtDsEquip->SetEnabled(false);
    edtDsEquip->SetColor(clBtnFace);
    edtDsEquip->SetBounds(146, 24, 260, 21);
    edtDsEquip->SetTabOrder(2);

    label("lblSgPrefixo", "Prefixo", tshTrocaPref, 8, 48);
    dbeSgPrefixo = dbEdit("dbeSgPrefixo", "SGPREFIXO", tshTrocaPref, 8, 64, 110);
    dbeSgPrefixo->SetTabOrder(3);
    // The two events divide the work: OnChange looks the prefix up while it is typed and stays
    // quiet when nothing matches, and OnExit reports a prefix that does not exist.
    dbeSgPrefixo->OnChange = [this](TComponent* s) { dbeSgPrefixoChange(s); };
    dbeSgPrefixo->OnExit = [this](TComponent* s) { dbeSgPrefixoExit(s); };
    btnPesqPrefixo->SetHint("Pesquisar");
    btnPesqPrefixo->OnClick = [this](TComponent* s) { btnPesqPrefixoClick(s); };

    label("lblCdPosPista", "Pista", tshTrocaPref, 146, 48);
    dbeCdPosPista = dbEdit("dbeCdPosPista", "CDPOSPISTAPV", tshTrocaPref, 146, 64, 120);
    dbeCdPosPista->SetTabOrder(5);

    label("lblDtAbastPla", "Movimento", tshTrocaPref, 280, 48);
    depDtAbastPla = &frm.Make<TDBDateEditPlus>("depDtAbastPla");
    depDtAbastPla->SetParent(tshTrocaPref);
    depDtAbastPla->SetDataSource(frm.dtsPlanoVoo);
    depDtAbastPla->SetDataField("DTHRABASTPV");
    depDtAbastPla->SetColor(clInfoBk);
    depDtAbastPla->SetBounds(280, 64, 126, 21);
    depDtAbastPla->SetTabOrder(6);

    grbHorario = &frm.Make<TGroupBox>("grbHorario");
    grbHorario->SetParent(tshTrocaPref);
    grbHorario->SetCaption("Horário");
    grbHorario->Font().SetBold(true);
    grbHorario->SetBounds(8, 96, 400, 60);
    grbHorario->SetTabOrder(7);
    struct Time {
        TDBEdit** edit;
        const char *name, *field, *caption;
        void (TFlightPage::*unused)();
    };
    // Each entry holds the address of a member pointer, so the loop below can store the new edit
    // in the right member.
    const Time times[] = {{&dbePouso, "dbePouso", "HRPREVPOUPV", "Pouso", nullptr},
                          {&dbeDeco, "dbeDeco", "HRPREVDECPV", "Decolagem", nullptr},
                          {&dbeKdtPouso, "dbeKdtPouso", "QTHRKDTCARPV", "Kdt Carrego", nullptr},
                          {&dbekdtDeco, "dbekdtDeco", "QTHRKDTDESPV", "Kdt Decolagem", nullptr}};
    int left = 8, order = 0;
    for (const Time& t : times) {
        label((std::string("lbl") + t.name).c_str(), t.caption, grbHorario, left, 14);
        *t.edit = dbEdit(t.name, t.field, grbHorario, left, 30, 80);
        (*t.edit)->SetColor(clInfoBk);
        (*t.edit)->SetTabOrder(order++);
        // Copied into a string that the handler captures by value, because the handler runs long
        // after this loop has ended.
        const std::string field = t.field;
        (*t.edit)->OnExit = [this, field](TComponent*) { Valida_Hora(field); };
        // An 80-wide edit plus a gap of 16. The edits start at 8, 104, 200 and 296, so the last
        // one ends at 376, inside the 400-wide group box.
        left += 96;
    }

    // The group box already exists from Build; only its place between the times (7) and the
    // situation (9) is given here.
    grbCaracteristica->SetTabOrder(8);

    grbSituacao = &frm.Make<TGroupBox>("grbSituacao");
    grbSituacao->SetParent(tshTrocaPref);
    grbSituacao->SetCaption("Situação do Vôo");
    grbSituacao->Font().SetBold(true);
    grbSituacao->SetBounds(420, 72, 200, 84);
    grbSituacao->SetTabOrder(9);
    struct Radio {
        TRadioButton** button;
        const char *name, *caption;
    };
    // Same order as the situation codes \"1\" to \"4\" that cdsPlanoVooAfterScroll compares when
    // it checks one of these buttons.
    const Radio radios[] = {{&rdbPendente, "rdbPendente", "Pendente"},
                            {&rdbAtendido, "rdbAtendido", "Atendido"},
                            {&rdbCancelado, "rdbCancelado", "Cancelado"},
                            {&rdbCancCob, "rdbCancCob", "Canc.c/ cobrança"}};
    int top = 16;
    // Tab order counts within the parent, so the numbering starts again at 0 inside this group
    // box.
    order = 0;
    for (const Radio& r : radios) {
        *r.button = &frm.Make<TRadioButton>(r.name);
        (*r.button)->SetParent(grbSituacao);
        (*r.button)->SetCaption(r.caption);
        (*r.button)->SetBounds(8, top, 180, 17);
        (*r.button)->SetTabOrder(order++);
        // The buttons stand at 16, 32, 48 and 64; the last, 17 high, ends at 81 in a box of 84. A
        // fifth would not fit without a taller box.
        top += 16;
    }
    // These two situations are display only. The operator can choose just the two cancellations,
    // which cdsPlanoVooAfterScroll enables or disables for each row.
    rdbPendente->SetEnabled(false);
    rdbAtendido->SetEnabled(false);
    rdbCancelado->OnClick = [this](TComponent* s) { rdbCanceladoClick(s); };
    rdbCancCob->OnClick = [this](TComponent* s) { rdbCancCobClick(s); };

    grbObsPlanoVoo = &frm.Make<TGroupBox>("grbObsPlanoVoo");
    grbObsPlanoVoo->SetParent(tshTrocaPref);
    // A starting caption: cdsPlanoVooAfterScroll chooses between \"Obs2\" and \"Obs\" again
    // whenever it shows a row.
    grbObsPlanoVoo->SetCaption(frm.msgPadrao->Msg("Obs2"));
    grbObsPlanoVoo->Font().SetBold(true);
    grbObsPlanoVoo->SetBounds(8, 164, 612, 100);
    grbObsPlanoVoo->SetTabOrder(10);
    dbmTxobsusrpv = &frm.Make<TDBMemo>("dbmTxobsusrpv");
    dbmTxobsusrpv->SetParent(grbObsPlanoVoo);
    dbmTxobsusrpv->SetDataSource(frm.dtsPlanoVoo);
    dbmTxobsusrpv->SetDataField("TXOBSUSRPV");
    dbmTxobsusrpv->SetMaxLength(400);
    dbmTxobsusrpv->SetBounds(8, 16, 596, 76);
}

// Sets up statements and result fields only. The parameters are filled just before each opening,
// by AbreEquip, AbrePrefixo and the two methods that read the segment's rule.
void TFlightPage::BuildQueries() {
    qryEquip = &frm.Make<TADOIBQuery>("qryEquip");
    SetSql(*qryEquip, "SELECT EQUIPAMENTO.CDEQUIP, EQUIPAMENTO.SGEQUIP, EQUIPAMENTO.DSEQUIP FROM "
                      "EQUIPAMENTO, EQUIPCIA WHERE EQUIPCIA.CDFILIAL = :P_CDFILIAL AND "
                      "EQUIPCIA.CDCIA = :P_CDCIA AND ((SGEQUIP = :P_SGEQUIP) OR (:P_SGEQUIP = "
                      "'TODOSEQUIP')) AND EQUIPAMENTO.CDEQUIP = EQUIPCIA.CDEQUIP ORDER BY SGEQUIP");
    // Hidden in the search list but still needed: edtSgEquipChange copies this code into the
    // flight row.
    qryEquip->AddField("CDEQUIP", FieldKind::Text, 4).SetVisible(false);
    qryEquip->AddField("SGEQUIP", FieldKind::Text, 10).SetDisplayLabel("Sigla");
    qryEquip->AddField("DSEQUIP", FieldKind::Text, 30).SetDisplayLabel("Descrição");
    dtsEquip = &frm.Make<TDataSource>("dtsEquip");
    dtsEquip->SetDataSet(qryEquip);

    qryPrefixo = &frm.Make<TADOIBQuery>("qryPrefixo");
    SetSql(*qryPrefixo, "SELECT SGPREFIXO, EQUIPAMENTO.CDEQUIP, SGEQUIP, DSEQUIP FROM PREFIXOCIA, "
                        "EQUIPAMENTO WHERE PREFIXOCIA.CDFILIAL = :P_CDFILIAL AND "
                        "PREFIXOCIA.CDCIA = :P_CDCIA AND ((SGPREFIXO = :P_SGPREFIXO) OR "
                        "(:P_TODOS = 'TODOS')) AND EQUIPAMENTO.CDEQUIP = PREFIXOCIA.CDEQUIP");
    qryPrefixo->AddField("SGPREFIXO", FieldKind::Text, 10).SetDisplayLabel("Sigla");
    qryPrefixo->AddField("CDEQUIP", FieldKind::Text, 4).SetVisible(false);
    qryPrefixo->AddField("SGEQUIP", FieldKind::Text, 10).SetDisplayLabel("Equipamento");
    qryPrefixo->AddField("DSEQUIP", FieldKind::Text, 30).SetDisplayLabel("Descrição");
    dtsPrefixo = &frm.Make<TDataSource>("dtsPrefixo");
    dtsPrefixo->SetDataSet(qryPrefixo);

    qryVooTrechoAux = &frm.Make<TADOIBQuery>("qryVooTrechoAux");
    // Reads the selected segment's rule for the movement date. Showing the row uses it to decide
    // whether the date can be typed, and the post uses it to work the date out.
    SetSql(*qryVooTrechoAux,
           "SELECT IDTIPAJUSFAT, HRDECOLVOO, HRPOUSOVOO FROM VOOTRECHO WHERE (CDFILIAL = "
           ":P_CDFILIAL) AND (CDCIA = :P_CDCIA) AND (NRVOO = :P_NRVOO) AND (CDTRECHO = "
           ":P_CDTRECHO)");
    qryVooTrechoAux->AddField("IDTIPAJUSFAT", FieldKind::Text, 1);
    qryVooTrechoAux->AddField("HRDECOLVOO", FieldKind::Text, 4);
    qryVooTrechoAux->AddField("HRPOUSOVOO", FieldKind::Text, 4);

    // Holds the answer of GetTestaDelivery; a row with DSITEM \"2\" takes away the choice of
    // updating the configuration.
    cdsTestaDelivery = &frm.Make<TClientDataSet>("cdsTestaDelivery");
    cdsTestaDelivery->AddField("DSITEM", FieldKind::Text, 1);
    // Holds the answer of GetValidaQtPax. Any row in it makes the post ask the operator before
    // going on.
    cdsValidaQtPax = &frm.Make<TClientDataSet>("cdsValidaQtPax");
    cdsValidaQtPax->AddField("CDCLASSE", FieldKind::Text, 4);
    cdsValidaQtPax->AddField("QTTOTPAXAT", FieldKind::Number);
    cdsMischand = &frm.Make<TClientDataSet>("cdsMischand");
}
