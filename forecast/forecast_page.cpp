// The forecast page: built on the base screen's page and grid, with the log grid under it, the
// class check and search sets, the capacity queries and the handlers of the forecast set.
#include "forecast/forecast_page.h"

#include "module/frm_altera_plano.h"
#include "platform/ui/graphics.h"

namespace {

// One capacity query: the same text for every dialect, one float column VRQTTOTAL.
void CapacityQuery(TADOIBQuery& query, const char* sql) {
    // The alias in the SQL must stay VRQTTOTAL, because the field added below is looked up under
    // that name.
    query.SQL.Add(sql);
    query.SQL_ORACLE.Add(sql);
    query.SQL_IB.Add(sql);
    query.AddField("VRQTTOTAL", FieldKind::Number);
}

} // namespace

void TForecastPage::Build() {
    frm.tshPadrao->SetCaption("Previsão de Pax");
    frm.dtsPadrao->SetDataSet(frm.cdsPrevisaoPax);
    mnuPrevPax = &frm.Make<TMenuItem>("mnuPrevPax");
    mnuPrevPax->SetCaption("&Previsão de Pax");
    // Inserting at the page's index gives the menu item the same position as its tab.
    frm.mnuOperacao->Insert(frm.tshPadrao->PageIndex(), mnuPrevPax);
    mnuPrevPax->OnClick = [this](TComponent* s) { mnuPrevPaxClick(s); };

    TClientDataSet& cds = *frm.cdsPrevisaoPax;
    // These are plain assignments, so a handler already on one of these events is replaced. The
    // state change and the flight data events further down keep the earlier handler and call it
    // first.
    cds.BeforeInsert = [this](TClientDataSet& s) { cdsPrevisaoPaxBeforeInsert(s); };
    cds.AfterInsert = [this](TClientDataSet& s) { cdsPrevisaoPaxAfterInsert(s); };
    cds.BeforePost = [this](TClientDataSet& s) { cdsPrevisaoPaxBeforePost(s); };
    cds.AfterPost = [this](TClientDataSet& s) { cdsPrevisaoPaxAfterPost(s); };
    cds.AfterCancel = [this](TClientDataSet& s) { cdsPrevisaoPaxAfterCancel(s); };
    cds.BeforeDelete = [this](TClientDataSet& s) { cdsPrevisaoPaxBeforeDelete(s); };
    cds.AfterDelete = [this](TClientDataSet& s) { cdsPrevisaoPaxAfterDelete(s); };
    cds.AfterScroll = [this](TClientDataSet& s) { cdsPrevisaoPaxAfterScroll(s); };
    // The header lock of the plan room runs first, then the forecast's own state rules.
    auto headerLock = frm.dtsPrevPax->OnStateChange;
    // The earlier handler was copied before this assignment and is captured by value. Reading it
    // from the event inside the lambda would make the lambda call itself.
    frm.dtsPrevPax->OnStateChange = [this, headerLock](TDataSource& s) {
        if (headerLock)
            headerLock(s);
        dtsPrevPaxStateChange(s);
    };
    frm.dtsPrevPax->OnDataChange = [this](TDataSource& s, TField* f) {
        dtsPrevPaxDataChange(s, f);
    };
    // The segment's flight state follows the flight data whenever it is loaded or posted.
    for (TClientDataSet::Event* event :
         {&frm.cdsPlanoVoo->AfterOpen, &frm.cdsPlanoVoo->AfterPost}) {
        // The copy is taken on each pass because AfterOpen and AfterPost may hold different
        // handlers. The earlier one runs first, and AtualizaTrechoDoPlano then works on what it
        // has left in the flight data.
        auto before = *event;
        *event = [this, before](TClientDataSet& s) {
            if (before)
                before(s);
            AtualizaTrechoDoPlano();
        };
    }

    cdsVdClasseCia = &frm.Make<TClientDataSet>("cdsVdClasseCia");
    // Sizes are chosen by name: IDCLASSE 1, DSCLASSECIA 30, SGCLASSE 5, and 4 for CDCIA and
    // CDCLASSE. A name added to the list without its own case also gets 4.
    for (const char* f : {"IDCLASSE", "CDCIA", "CDCLASSE", "DSCLASSECIA", "SGCLASSE"})
        cdsVdClasseCia->AddField(f, FieldKind::Text,
                                 std::string(f) == "IDCLASSE"      ? 1
                                 : std::string(f) == "DSCLASSECIA" ? 30
                                 : std::string(f) == "SGCLASSE"    ? 5
                                                                   : 4);
    cdsClasseCia = &frm.Make<TClientDataSet>("cdsClasseCia");
    cdsClasseCia->AddField("SGCLASSE", FieldKind::Text, 5).SetDisplayLabel("Sigla");
    cdsClasseCia->AddField("DSCLASSECIA", FieldKind::Text, 30).SetDisplayLabel("Descrição");
    // Hidden from the search list but still needed: dbgPadraoEditButtonClick reads CDCLASSE from
    // the chosen row to fill the forecast and to ask for the cycle.
    cdsClasseCia->AddField("CDCLASSE", FieldKind::Text, 4).SetVisible(false);
    cdsClasseCia->AddField("CDCIA", FieldKind::Text, 4).SetVisible(false);
    dtsClasseCia = &frm.Make<TDataSource>("dtsClasseCia");
    dtsClasseCia->SetDataSet(cdsClasseCia);

    BuildQueries();
    BuildLog();
    BuildGrid();
}

void TForecastPage::BuildQueries() {
    qryConfigVoo = &frm.Make<TADOIBQuery>("qryConfigVoo");
    // The total joins both quantities of the class: 150 and 10 give 160 in VRQTTOTAL. In SQL a
    // null in either column makes the whole sum null. This query is keyed by flight and CDTRECHO;
    // the next two replace these with the prefix or the equipment.
    CapacityQuery(*qryConfigVoo,
                  "SELECT CAST((QTPAXVOO + QTPAXSBYVOO) AS FLOAT) AS VRQTTOTAL FROM CONFIGVOO "
                  "WHERE (CDFILIAL = :P_CDFILIAL) AND (CDCIA = :P_CDCIA ) AND (NRVOO = :P_NRVOO ) "
                  "AND (CDTRECHO = :P_CDTRECHO) AND (CDCLASSE = :P_CDCLASSE)");
    qryConfigPref = &frm.Make<TADOIBQuery>("qryConfigPref");
    CapacityQuery(*qryConfigPref,
                  "SELECT CAST((QTPAXPREFIXO + QTPAXSBYPREF) AS FLOAT) AS VRQTTOTAL FROM "
                  "CONFIGPREF WHERE (CDFILIAL = :P_CDFILIAL ) AND (CDCIA = :P_CDCIA ) AND "
                  "(CDCLASSE = :P_CDCLASSE ) AND (SGPREFIXO = :P_SGPREFIXO)");
    qryConfigEqui = &frm.Make<TADOIBQuery>("qryConfigEqui");
    CapacityQuery(*qryConfigEqui,
                  "SELECT CAST((QTPAXEQUI + QTPAXSBYEQUI) AS FLOAT) AS VRQTTOTAL FROM CONFIGEQUI "
                  "WHERE (CDFILIAL = :P_CDFILIAL) AND (CDCIA = :P_CDCIA ) AND (CDCLASSE = "
                  ":P_CDCLASSE) AND (CDEQUIP = :P_CDEQUIP )");
    // It returns text columns, so it is set up without CapacityQuery. CDEQUIP and SGPREFIXO are
    // the values that the equipment and prefix queries take as parameters. CDTRECHO is not part of
    // its key.
    qryVerifVoo = &frm.Make<TADOIBQuery>("qryVerifVoo");
    const char* verif = "SELECT CDEQUIP, SGPREFIXO FROM VOO WHERE (CDFILIAL = :P_CDFILIAL) AND "
                        "(CDCIA = :P_CDCIA) AND (NRVOO = :P_NRVOO)";
    qryVerifVoo->SQL.Add(verif);
    qryVerifVoo->SQL_ORACLE.Add(verif);
    qryVerifVoo->SQL_IB.Add(verif);
    qryVerifVoo->AddField("CDEQUIP", FieldKind::Text, 4);
    qryVerifVoo->AddField("SGPREFIXO", FieldKind::Text, 10);
}

void TForecastPage::BuildLog() {
    dbgLogPrevPax = &frm.Make<TDBGrid>("dbgLogPrevPax");
    dbgLogPrevPax->SetParent(frm.tshPadrao);
    dbgLogPrevPax->SetAlign(TAlign::alBottom);
    dbgLogPrevPax->SetHeight(120);
    splPrevPax = &frm.Make<TSplitter>("splPrevPax");
    // The splitter needs the same parent and alignment as the log grid in order to resize it.
    splPrevPax->SetParent(frm.tshPadrao);
    splPrevPax->SetAlign(TAlign::alBottom);
    dtsLogPrevPax = &frm.Make<TDataSource>("dtsLogPrevPax");
    dtsLogPrevPax->SetDataSet(frm.cdsLogPrevPax);
    dbgLogPrevPax->SetDataSource(dtsLogPrevPax);
    dbgLogPrevPax->SetColor(clInfoBk);
    dbgLogPrevPax->SetReadOnly(true);
    // Taking out dgEditing keeps the cell editor from opening, and dgRowSelect marks the whole
    // row, since the log is only for reading.
    dbgLogPrevPax->SetOptions((dgDefaultOptions & ~dgEditing) | dgRowSelect);
    struct Col {
        const char* field;
        const char* title;
        int width; // 0: the default
        TAlignment titleAlignment;
    };
    const Col cols[] = {
        {"QTTOTPAXATLP", "Qtde Pax", 56, TAlignment::taRightJustify},
        {"QTPAXSBYLP", "Qtde. Stand-by", 78, TAlignment::taRightJustify},
        {"DTHRINCLP", "Data/Hora", 0, TAlignment::taLeftJustify},
        {"OPERADOR", "Responsável", 254, TAlignment::taLeftJustify},
    };
    for (const Col& c : cols) {
        TColumn& column = dbgLogPrevPax->Columns().Add();
        column.SetFieldName(c.field);
        column.Title().SetCaption(c.title);
        // Only the title is aligned here; the cells keep the column's default alignment.
        column.Title().SetAlignment(c.titleAlignment);
        // DTHRINCLP has width 0 in the table and so keeps the default width.
        if (c.width)
            column.SetWidth(c.width);
    }
}

void TForecastPage::mnuPrevPaxClick(TComponent*) {
    frm.MostraPagina(frm.tshPadrao);
}
