// The screen's data sets as the grids, lists and later checks see them: fields in order with
// their kinds, sizes, labels, formats and hidden flags, and the sources that bind them.
#include "support/screen_fixture.h"

namespace {

using fixture::ScreenTest;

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
            if (f.Kind() == FieldKind::Text)
                text += std::to_string(f.Size());
            if (f.DisplayLabel() != f.FieldName())
                text += " '" + f.DisplayLabel() + "'";
            if (!f.Visible())
                text += " hidden";
            text += "\n";
        }
        return text;
    }
};

TEST_F(PlanDataSetsTest, TheHeadersSetsHoldTheServersFields) {
    EXPECT_EQ(Describe(*Frm().cdsCompanhia), "CDCIA text4 hidden\n"
                                             "SGCIA text5 'Sigla'\n"
                                             "NMCIA text50 'Nome'\n"
                                             "NRHRLIMPREV text4 hidden\n"
                                             "CDFILIAL text4 'Código'\n");
    EXPECT_EQ(Describe(*Frm().cdsVoo), "CDCIA text4 hidden\n"
                                       "NRVOO text10 'Vôo'\n"
                                       "SGBASEORI text5 'Base Origem'\n"
                                       "SGBASEDES text5 'Base Destino'\n"
                                       "CDFILIAL text4 hidden\n");
    EXPECT_EQ(Describe(*Frm().cdsVooTrecho),
              "CDCIA text4 hidden\nNRVOO text5 hidden\nCDTRECHO text4 hidden\n"
              "SGBASEORI text5 hidden\nSGBASEDES text5 hidden\nCDBASEORI text5 hidden\n"
              "CDBASEDES text4 hidden\nIDBREAKGERA text1 hidden\nIDSITABASPV text1 hidden\n"
              "HRPREVDECPV text4\nIDABASATEN text1\nCDFILIAL text4\n");
    const std::string params = "DTHRULTGERA datetime\nQTHRDIFGMT number\nIDINTATEPCP text1\n"
                               "IDBLOQDELCOMPFA text1\nDTBLOQDEL datetime\nCDGRUPOPALTDEL text2\n";
    EXPECT_EQ(Describe(*Frm().cdsParamComis), params);
    EXPECT_EQ(Describe(*Frm().cdsParamComisAux), params);
}

TEST_F(PlanDataSetsTest, TheForecastAndFlightDataSets) {
    EXPECT_EQ(Describe(*Frm().cdsPrevisaoPax),
              "SGCLASSE text5 'Classe'\nCDCLASSE text4 hidden\nQTTOTPAXAT number 'Qtde. Pax'\n"
              "QTPAXSBY number 'Qtde. Stand-by'\nCDCIA text4 hidden\nNRVOO text5 hidden\n"
              "CDTRECHO text4 hidden\nDTHRPLAVOOPV datetime hidden\nQTTOTPAXAN number hidden\n"
              "CDUSRRESPPP text12 hidden\nIDBREAKGERA text1 hidden\nHRPREVDECPV text4 hidden\n"
              "IDCLASSE text1 hidden\nCDCICLO text4 hidden\nIDCICLO text10 'Ciclo'\n"
              "NRCORCICLO text9 hidden\nCDFILIAL text4 hidden\nSTSERVICO text2 hidden\n");
    EXPECT_EQ(Describe(*Frm().cdsPlanoVoo),
              "CDCIA text4 hidden\nNRVOO text5 hidden\nCDTRECHO text4 hidden\n"
              "CDEQUIP text4 hidden\nSGEQUIP text10 hidden\nDSEQUIP text30 hidden\n"
              "SGPREFIXO text10 hidden\nCDPOSPISTAPV text15 'Pista' hidden\n"
              "HRPREVDECPV text4 'Decolagem' hidden\nHRPREVPOUPV text4 'Pouso' hidden\n"
              "QTHRKDTCARPV text4 'Kdt Carrego' hidden\n"
              "QTHRKDTDESPV text4 'Kdt Decolagem' hidden\nIDSITABASPV text1 hidden\n"
              "DTHRABASTPV datetime hidden\nDTHRPLAVOOPV datetime hidden\nIDBREAKGERA text1\n"
              "DTHRCANCPV datetime hidden\nTXOBSUSRPV text400\nCDFILIAL text4\n");
    for (const char* time : {"HRPREVDECPV", "HRPREVPOUPV", "QTHRKDTCARPV", "QTHRKDTDESPV"})
        EXPECT_EQ(Frm().cdsPlanoVoo->FieldByName(time).EditMask(), "!99:99;0; ") << time;
}

TEST_F(PlanDataSetsTest, TheServicesSetWithItsFormats) {
    EXPECT_EQ(
        Describe(*Frm().cdsServPlano),
        "CDCIA text4 hidden\nNRVOO text5 hidden\nCDTRECHO text4 hidden\n"
        "DTHRPLAVOOPV datetime hidden\nIDSITSERSP text1 'Sit.' hidden\n"
        "CDSERVICO text10 'Código' hidden\nCDARVSERV text20 'Código'\n"
        "NRITEMPLANSP number 'Seq.' hidden\nDSSERVICO text50 'Descrição'\n"
        "SGUNIDADE text10 'Unid.'\nSGCLASSE text5 'Classe'\nIDCICLO text10 'Ciclo'\n"
        "QTATUAPRODSP number 'Qtde. Produzir' hidden\nTXOBSUSRSP text400 hidden\n"
        "IDTIPSCBOSP text1 'Proporção' hidden\nQTSESBYPRSP number 'Qtde. Stand-by' hidden\n"
        "QTSESOLICSP number 'Solicitada' hidden\nQTSERFATSP number 'Qtde.a Faturar' hidden\n"
        "QTCORTSERVSP number 'Cortesia' hidden\nQTSERVFIXSP number 'Qtde.Fixa' hidden\n"
        "VRLOADSESP number 'Loading' hidden\nNRPROPAXSP number 'Proporção Fixa' hidden\n"
        "DTHRCANCSESP datetime hidden\nCDCLASSE text4 hidden\nQTTOTPAXAT number hidden\n"
        "QTPAXSBY number hidden\nVRPESOSESP number hidden\nCDAGRDECO text4 hidden\n"
        "CDAGRDEDE text4 hidden\nVRPRUDOLSESP number 'Preço Unit.(Dólar)' hidden\n"
        "VRPRURESESP number 'Preço Unit.' hidden\nNRDELIVERY number hidden\n"
        "IDSEREXTSP text1 hidden\nIDSTKDTSP text1 hidden\nQTSESBYUTSP number hidden\n"
        "DTHRFEPRODSP datetime hidden\nDTHRINCSESP datetime hidden\nNRLANCTONF text10 hidden\n"
        "CDFILIAL text4 hidden\nCDUSRRESPSP text12 hidden\nQTANTAPRODSP number hidden\n"
        "SERVICO text67 'Serviço'\nVRPRUSBYSP number 'Preço Sby.' hidden\n"
        "IDTPPRECO text1 hidden\nIDSERVESP text1 hidden\nQTREALPROD number hidden\n"
        "IDTIPMANUALSP text1 hidden\nIDTPMANUTSP text2 hidden\nQTTOTPAX_STBY number hidden\n"
        "CDCICLO text4 hidden\nNMPAXESPSP text40 hidden\n");

    // Formats as the grid shows (and edits) a row.
    EnterKey("1", "G3", "1234");
    ASSERT_TRUE(LeaveHeader()) << Errors();
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
    TClientDataSet& cds = *Frm().cdsServPlano;
    cds.Edit();
    struct Case {
        const char* field;
        double value;
        const char* shown;
        const char* edited;
    };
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
    cds.FieldByName("NRPROPAXSP").SetAsString("1:4");
    EXPECT_EQ(cds.FieldByName("NRPROPAXSP").AsFloat(), 4);
    cds.Cancel();
}

TEST_F(PlanDataSetsTest, TheForecastLogAndTheServiceCatalogSearchSets) {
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
