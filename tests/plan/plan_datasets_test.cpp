// The screen's data sets as the grids, lists and later checks see them: labels, formats and
// hidden flags, the fields of the sets no method fills yet, and the sources that bind them.
#include "support/screen_fixture.h"

namespace {

using fixture::ScreenTest;

// Two text dumps serve the tests. Describe prints every field with kind and size, for sets whose
// structure is pinned here; Look prints only what concerns the display. Both follow the field
// order, so a moved field fails the comparison as well.
class PlanDataSetsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenPlain();
    }
    // "NAME kind[size] 'label' hidden" per field, one per line.
    static std::string Describe(const TClientDataSet& cds) {
        std::string text;
        for (int i = 0; i < cds.FieldCount(); ++i) {
            const TField& f = cds.Fields(i);
            text += f.FieldName() + " " + FieldKindName(f.Kind());
            // Only text has a size worth pinning: OPERADOR prints as "text53", while a number
            // prints as plain "number".
            if (f.Kind() == FieldKind::Text)
                text += std::to_string(f.Size());
            // A label equal to the field name counts as no label, so CDCHAVE prints as "CDCHAVE
            // text18 hidden".
            if (f.DisplayLabel() != f.FieldName())
                text += " '" + f.DisplayLabel() + "'";
            if (!f.Visible())
                text += " hidden";
            text += "\n";
        }
        return text;
    }
    // "NAME 'label' hidden" for the fields shown or labelled, one per line.
    static std::string Look(const TClientDataSet& cds) {
        std::string text;
        for (int i = 0; i < cds.FieldCount(); ++i) {
            const TField& f = cds.Fields(i);
            const bool labelled = f.DisplayLabel() != f.FieldName();
            // A hidden field without a label is skipped, while a visible one without a label
            // prints its bare name. If such a field became hidden, its line would disappear from
            // the text, which still fails the test.
            if (!labelled && !f.Visible())
                continue;
            text += f.FieldName();
            if (labelled)
                text += " '" + f.DisplayLabel() + "'";
            if (!f.Visible())
                text += " hidden";
            text += "\n";
        }
        return text;
    }
};

// The sets the server fills take their fields from the contract (their match with the server's
// answers is checked in screen_server_fields_test.cpp); here, how the screen shows them: the
// fields shown or labelled, with their labels. Hidden fields without a label are left out.
TEST_F(PlanDataSetsTest, TheHeadersSetsShowTheirFieldsWithTheirLabels) {
    EXPECT_EQ(Look(*Frm().cdsCompanhia), "SGCIA 'Sigla'\nNMCIA 'Nome'\nCDFILIAL 'Código'\n");
    EXPECT_EQ(Look(*Frm().cdsVoo), "NRVOO 'Vôo'\nSGBASEORI 'Base Origem'\n"
                                   "SGBASEDES 'Base Destino'\n");
    // Bare names: these three are visible but carry no label of their own.
    EXPECT_EQ(Look(*Frm().cdsVooTrecho), "HRPREVDECPV\nIDABASATEN\nCDFILIAL\n");
    // Look would list every field of these two sets. The loop checks instead that none is hidden
    // or labelled, whatever fields the contract gives them.
    for (TClientDataSet* cds : {Frm().cdsParamComis, Frm().cdsParamComisAux}) {
        for (int i = 0; i < cds->FieldCount(); ++i) {
            EXPECT_TRUE(cds->Fields(i).Visible()) << cds->Fields(i).FieldName();
            EXPECT_EQ(cds->Fields(i).DisplayLabel(), cds->Fields(i).FieldName());
        }
    }
}

TEST_F(PlanDataSetsTest, TheForecastAndFlightDataSets) {
    EXPECT_EQ(Look(*Frm().cdsPrevisaoPax), "SGCLASSE 'Classe'\nQTTOTPAXAT 'Qtde. Pax'\n"
                                           "QTPAXSBY 'Qtde. Stand-by'\nIDCICLO 'Ciclo'\n");
    // The labelled fields here are all hidden and the visible ones have no label, the reverse of
    // the forecast set above.
    EXPECT_EQ(Look(*Frm().cdsPlanoVoo),
              "CDPOSPISTAPV 'Pista' hidden\nHRPREVDECPV 'Decolagem' hidden\n"
              "HRPREVPOUPV 'Pouso' hidden\nQTHRKDTCARPV 'Kdt Carrego' hidden\n"
              "QTHRKDTDESPV 'Kdt Decolagem' hidden\nIDBREAKGERA\nTXOBSUSRPV\nCDFILIAL\n");
    // In the mask, the 0 after the first semicolon keeps the colon out of the stored value and the
    // blank marks a position not yet typed. The operator sees 12:00 while the field holds 1200.
    for (const char* time : {"HRPREVDECPV", "HRPREVPOUPV", "QTHRKDTCARPV", "QTHRKDTDESPV"})
        EXPECT_EQ(Frm().cdsPlanoVoo->FieldByName(time).EditMask(), "!99:99;0; ") << time;
}

TEST_F(PlanDataSetsTest, TheServicesSetWithItsFormats) {
    // CDSERVICO and CDARVSERV share the label 'Código', but only CDARVSERV is shown.
    EXPECT_EQ(Look(*Frm().cdsServPlano),
              "IDSITSERSP 'Sit.' hidden\nCDSERVICO 'Código' hidden\nCDARVSERV 'Código'\n"
              "NRITEMPLANSP 'Seq.' hidden\nDSSERVICO 'Descrição'\nSGUNIDADE 'Unid.'\n"
              "SGCLASSE 'Classe'\nIDCICLO 'Ciclo'\nQTATUAPRODSP 'Qtde. Produzir' hidden\n"
              "IDTIPSCBOSP 'Proporção' hidden\nQTSESBYPRSP 'Qtde. Stand-by' hidden\n"
              "QTSESOLICSP 'Solicitada' hidden\nQTSERFATSP 'Qtde.a Faturar' hidden\n"
              "QTCORTSERVSP 'Cortesia' hidden\nQTSERVFIXSP 'Qtde.Fixa' hidden\n"
              "VRLOADSESP 'Loading' hidden\nNRPROPAXSP 'Proporção Fixa' hidden\n"
              "VRPRUDOLSESP 'Preço Unit.(Dólar)' hidden\nVRPRURESESP 'Preço Unit.' hidden\n"
              "SERVICO 'Serviço'\nVRPRUSBYSP 'Preço Sby.' hidden\n");

    // Formats as the grid shows (and edits) a row.
    EnterKey("1", "G3", "1234");
    // Values can only be set on a loaded row. Leaving the header opens the plan and entering page
    // 1 loads the services, so a failure in either must end the test here.
    ASSERT_TRUE(LeaveHeader()) << Errors();
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
    TClientDataSet& cds = *Frm().cdsServPlano;
    // Every value below goes into this one pending edit, which is never posted; the Cancel at the
    // end discards them together.
    cds.Edit();
    struct Case {
        const char* field;
        double value;
        const char* shown;
        const char* edited;
    };
    // Quantities show two decimals and prices three, while the text to edit drops the padding: 2.5
    // is shown as 2.50 and edited as 2.5. The loading's percent sign and the proportion's "1:"
    // prefix belong to both texts.
    const Case cases[] = {
        {"QTATUAPRODSP", 150, "150.00", "150"},  {"QTSESBYPRSP", 2.5, "2.50", "2.5"},
        {"QTSESOLICSP", 3, "3.00", "3"},         {"QTSERFATSP", 1.25, "1.25", "1.25"},
        {"QTCORTSERVSP", 0, "0.00", "0"},        {"QTSERVFIXSP", 4, "4.00", "4"},
        {"VRLOADSESP", 50, "50%", "50%"},        {"NRPROPAXSP", 3, "1:3", "1:3"},
        {"VRPRUDOLSESP", 1.5, "1.500", "1.5"},   {"VRPRURESESP", 7.25, "7.250", "7.25"},
        {"VRPRUSBYSP", 0.125, "0.125", "0.125"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TField& field = cds.FieldByName(c.field);
        field.SetAsFloat(c.value);
        EXPECT_EQ(field.DisplayText(), c.shown);
        EXPECT_EQ(field.Text(), c.edited);
    }
    EXPECT_EQ(cds.FieldByName("QTATUAPRODSP").DisplayWidth(), 10);
    // The way back from text: "1:4" is stored as the number 4, so what the operator edits as 1:3
    // can be read in the same form.
    cds.FieldByName("NRPROPAXSP").SetAsString("1:4");
    EXPECT_EQ(cds.FieldByName("NRPROPAXSP").AsFloat(), 4);
    cds.Cancel();
}

TEST_F(PlanDataSetsTest, TheForecastLogAndTheServiceCatalogSearchSets) {
    // No method of the contract answers into these two sets, so screen_server_fields_test.cpp does
    // not cover them. Describe is used instead of Look to pin kinds and sizes as well, hidden
    // fields included.
    EXPECT_EQ(Describe(*Frm().cdsLogPrevPax),
              "QTTOTPAXATLP number 'Qtde Pax'\nQTPAXSBYLP number 'Qtde. Stand-by'\n"
              "DTHRINCLP datetime 'Data/Hora'\nOPERADOR text53 'Responsável'\n");
    EXPECT_EQ(Describe(*Frm().cdsPesqCadServico),
              "CDARVSERV text20 'Código'\nCDSERVICO text10 'Código' hidden\n"
              "DSSERVICO text50 'Descrição'\nSGUNIDADE text10 'Unid.'\nSGCLASSE text5 'Classe'\n"
              "IDCICLO text10 'Ciclo'\nCDCHAVE text18 hidden\nCDCIA text4 hidden\n"
              "IDTIPMANUAL text1 hidden\nIDSERVICO text1 hidden\nVRPESOSE number hidden\n"
              "IDFATSE text1 hidden\nIDSERVESP text1 hidden\nNRSERVICO number hidden\n"
              "NRSEQPRECO text10 hidden\nVRPRESERV number hidden\nVRPRESERVD number hidden\n"
              "CDCLASSE text4 hidden\nCDCICLO text4 hidden\n");
}

TEST_F(PlanDataSetsTest, EachSourceBindsItsSet) {
    struct Case {
        TDataSource* source;
        TClientDataSet* set;
    };
    // The forecast set appears twice. dtsPrevPax is its own source, while dtsPadrao is the one the
    // main grid reads and is pointed at another set when the page changes; a newly opened screen
    // has it on the forecast.
    const Case cases[] = {
        {Frm().dtsCompanhia, Frm().cdsCompanhia}, {Frm().dtsVoo, Frm().cdsVoo},
        {Frm().dtsVooTrecho, Frm().cdsVooTrecho}, {Frm().dtsPrevPax, Frm().cdsPrevisaoPax},
        {Frm().dtsServPlano, Frm().cdsServPlano}, {Frm().dtsPlanoVoo, Frm().cdsPlanoVoo},
        {Frm().dtsPadrao, Frm().cdsPrevisaoPax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.source->DataSet(), c.set) << c.source->Name();
}

} // namespace
