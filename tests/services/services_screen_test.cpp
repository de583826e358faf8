// The services page against the in-process server: the derived quantities of a row, a service
// taken by its code and posted (seen in the store with the prices of the table in force), the
// checks before a post in their order, a refused post undone, and a post overtaken by another
// operator's change.
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;

// A test starts with one service on the page and three that can be taken: S001, S002 and S003.
// S003 is the odd one, because it can be looked up and filled in but is refused by the server when
// posted.
class ServicesScreenTest : public ScreenTest {
public: // the case tables drive the page through these
    void SetUp() override {
        ScreenTest::SetUp();
        const Variant from = Variant::FromDateTime(FixtureDay() - 30),
                      to = Variant::FromDateTime(FixtureDay() + 30);
        // S003 gets a second composition item without a sector, and that item is what the server
        // refuses it for. Its first item is added below with a sector, like those of the other
        // services, so it still passes the look-up.
        for (const char* sql : {
                 "INSERT INTO SETOR VALUES ('S1', 'Cozinha')",
                 "UPDATE SERVICO SET CDSETOR = 'S1'",
                 "INSERT INTO SERVICO (CDSERVICO, CDARVSERV, DSSERVICO, SGUNIDADE, IDTIPMANUAL, "
                 "IDSERVESP, CDSETOR) VALUES ('S002', '1.01.002', 'Lanche frio', 'UN', '1', '1', "
                 "'S1')",
                 "INSERT INTO SERVICO (CDSERVICO, CDARVSERV, DSSERVICO, SGUNIDADE, IDTIPMANUAL, "
                 "IDSERVESP, CDSETOR) VALUES ('S003', '1.01.003', 'Kit de item sem setor', 'UN', "
                 "'1', "
                 "'1', 'S1')",
                 "INSERT INTO COMPOSERV (CDSERVICO, NRSEQCOMP, DSITEMCOMP, QTITEMCOMP, "
                 "DTINIVIGCOMP) VALUES ('S003', 2, 'gelo', 1, '2026-01-01 00:00:00')",
                 "INSERT INTO PROPSERVICO VALUES ('0001', '0003', 'S002', 0, 200, 4)",
             })
            db_->Exec(sql);
        for (const char* service : {"S001", "S002", "S003"})
            db_->Exec("INSERT INTO COMPOSERV (CDSERVICO, NRSEQCOMP, DSITEMCOMP, QTITEMCOMP, "
                      "CDSETOR, DTINIVIGCOMP) VALUES (:s, 1, 'item', 1, 'S1', :a)",
                      {service, from});
        db_->Exec("INSERT INTO TABPRECOSE VALUES ('0001', '0003', '001', 'Tabela', :a, :b, :c)",
                  {from, to, from});
        // The parameters are the table's item, the service and its unit price. The prices differ,
        // so a row that was priced from another service's line would show: S002 must come back
        // with 12.5.
        const char* price = "INSERT INTO ITTABPRECOSE VALUES ('0001', '0003', '001', :q, :s, :r, "
                            "1.5, 2.5, '1')";
        db_->Exec(price, {"1", "S001", 30.0});
        db_->Exec(price, {"2", "S002", 12.5});
        db_->Exec(price, {"3", "S003", 1.0});
        OpenPlain();
        EnterKey("1", "G3", "1234");
        ASSERT_TRUE(LeaveHeader()) << Errors();
        ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
        ClearMessages();
    }
    TClientDataSet& Cds() { return *Frm().cdsServPlano; }
    TField& F(const char* name) { return Cds().FieldByName(name); }
    // A new row with the code typed and looked up as leaving the code column does.
    bool NewService(const std::string& code) {
        // Appending, typing and looking up run as one user action, so a refusal in any of them
        // makes the result false, with the text left in Errors().
        return Application->RunUserAction([&] {
            Cds().Append();
            F("CDARVSERV").SetAsString(code);
            Frm().Vd_CdServico(false);
        });
    }
    // False covers both a check of the page and a refusal by the server. The dataset tells them
    // apart: after a failed check the row is still pending, after the server's refusal the change
    // is undone.
    bool Post() {
        return Application->RunUserAction([&] { Cds().Post(); });
    }
    // Asks the store through a separate session, so that a test does not mistake the page's own
    // copy for what was saved.
    std::string Stored(const std::string& sql) {
        auto session = appserver::OpenSession(appserver::ParseDb(db_->Location()));
        return appserver::QueryValue(*session, sql, {}, FieldKind::Text).AsString();
    }
};

// The quantity to produce is the sum of all four: 12 + 3 + 2 + 1 = 18, and 21 with a courtesy of
// 4. With price type 1 the quantity to bill is requested plus fixed, 12 + 3 = 15, which neither
// stand-by nor courtesy changes; price type 2 gives 1 for the same quantities.
TEST_F(ServicesScreenTest, DerivedQuantitiesFollowEveryQuantityChange) {
    struct Case {
        const char* priceType;
        double requested, fixed, standby, courtesy;
        double bill, produce;
    };
    const Case cases[] = {
        {"2", 12, 3, 2, 1, 1, 18},
        {"1", 12, 3, 2, 1, 15, 18},
        {"1", 12, 3, 2, 4, 15, 21},
        {"", 0, 7, 0, 0, 7, 7},
    };
    for (const Case& c : cases) {
        // The fields are set one by one, and each change derives anew from a row that is only
        // partly filled. Only the result after the last one counts.
        ASSERT_TRUE(Application->RunUserAction([&] {
            Cds().Edit();
            F("IDTPPRECO").SetAsString(c.priceType);
            F("QTSESOLICSP").SetAsFloat(c.requested);
            F("QTSERVFIXSP").SetAsFloat(c.fixed);
            F("QTSESBYPRSP").SetAsFloat(c.standby);
            F("QTCORTSERVSP").SetAsFloat(c.courtesy);
        })) << Errors();
        EXPECT_EQ(F("QTSERFATSP").AsFloat(), c.bill) << c.priceType << " " << c.courtesy;
        EXPECT_EQ(F("QTATUAPRODSP").AsFloat(), c.produce) << c.priceType << " " << c.courtesy;
        // Each case has to start from the loaded row, without the quantities of the one before.
        Cds().Cancel();
    }
    // A browsed row derives nothing: the change events only act while editing.
    EXPECT_EQ(F("QTSERFATSP").AsFloat(), 0);
}

// Follows one service from its typed code to the store. The look-up fills the description, item,
// type and passengers, the user adds a quantity, and the price appears only after the post.
TEST_F(ServicesScreenTest, AServiceTakenByItsCodeIsPostedWithThePricesOfTheTable) {
    ASSERT_TRUE(NewService("1.01.002")) << Errors();
    EXPECT_EQ(F("DSSERVICO").AsString(), "Lanche frio");
    EXPECT_EQ(F("NRITEMPLANSP").AsFloat(), 2) << "the highest item plus one";
    EXPECT_EQ(F("IDTIPSCBOSP").AsString(), "5");
    EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 150) << "the class's forecast";
    EXPECT_EQ(Frm().cbbProporcao->ItemIndex(), 4);
    EXPECT_TRUE(Frm().cbbProporcao->Enabled()) << "a service was taken";
    // A row of type 5 needs a fixed or a stand-by quantity, or the check before the post would
    // stop it.
    ASSERT_TRUE(Application->RunUserAction([&] { F("QTSERVFIXSP").SetAsFloat(3); }));
    ASSERT_TRUE(Post()) << Errors();
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Cds().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(F("NRITEMPLANSP").AsFloat(), 2) << "the grid stands on the posted item";
    EXPECT_EQ(F("VRPRURESESP").AsFloat(), 12.5);
    EXPECT_EQ(F("CDUSRRESPSP").AsString(), "ANA");
    // The stored row must agree with the grid: the price 12.5 of S002, and a quantity to bill of 0
    // requested + 3 fixed = 3.
    EXPECT_EQ(Stored("SELECT CAST(VRPRURESESP AS TEXT) || '/' || CAST(QTSERFATSP AS TEXT) FROM "
                     "SERVPLANO WHERE NRITEMPLANSP = 2"),
              "12.5/3.0");
}

TEST_F(ServicesScreenTest, TheIncludeAndConfirmCommandsAddAService) {
    ASSERT_TRUE(Frm().mnuIncluir->UserClick()) << Errors();
    EXPECT_EQ(Cds().State(), TDataSetState::dsInsert);
    // Including puts the cursor on the code column at once, because nothing else of the row can be
    // filled in sensibly before a service is taken.
    EXPECT_EQ(Frm().dbgServPlanoLog->SelectedField(), &F("CDARVSERV"));
    ASSERT_TRUE(Application->RunUserAction([&] {
        F("CDARVSERV").SetAsString("1.01.002");
        Frm().Vd_CdServico(false);
        // Given after the look-up, which fills the row from the service, and needed for the
        // confirmation to pass the type 5 check.
        F("QTSERVFIXSP").SetAsFloat(5);
    })) << Errors();
    ASSERT_TRUE(Frm().mnuConfirmar->UserClick()) << Errors();
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Cds().RecordCount(), 2);
    EXPECT_EQ(F("DSSERVICO").AsString(), "Lanche frio")
        << "the code handler is back after the post";
    // Counted in the store too, since two rows in the grid alone could still include an unposted
    // one.
    EXPECT_EQ(Stored("SELECT CAST(COUNT(*) AS TEXT) FROM SERVPLANO"), "2");
}

// Including again must neither post the half-filled row nor append a second one; it only leads
// back to the code column. Button and menu item are mixed on purpose of the test, as both must act
// on the same pending row.
TEST_F(ServicesScreenTest, IncludeTwiceKeepsThePendingServiceOnItsCodeColumn) {
    ASSERT_TRUE(Frm().sbtIncluir->UserClick()) << Errors();
    ASSERT_EQ(Cds().State(), TDataSetState::dsInsert);
    ASSERT_TRUE(Application->RunUserAction([&] {
        F("CDARVSERV").SetAsString("1.01.002");
        Frm().Vd_CdServico(false);
    })) << Errors();
    // The command again while the service is pending: the same row, unposted.
    ASSERT_TRUE(Frm().mnuIncluir->UserClick()) << Errors();
    EXPECT_EQ(Cds().State(), TDataSetState::dsInsert);
    EXPECT_EQ(F("DSSERVICO").AsString(), "Lanche frio");
    EXPECT_EQ(Frm().dbgServPlanoLog->SelectedField(), &F("CDARVSERV"));
    // The service has no quantity yet, so an attempt to post would also have failed a check; the
    // count shows that the server was not called.
    EXPECT_EQ(Calls("SetServPlano"), 0);
    // Cancelling leaves just the loaded service, which proves that the second command had not
    // added another row.
    ASSERT_TRUE(Frm().sbtCancelar->UserClick()) << Errors();
    EXPECT_EQ(Rows(Cds(), {"CDSERVICO"}), "S001");
    EXPECT_EQ(Errors(), "");
}

// The handler on CDSERVICO clears what an earlier code brought, so it has to be off while the row
// is posted and on again afterwards, even when the post fails. The test forces the failure with a
// type 5 row that has neither a fixed nor a stand-by quantity.
TEST_F(ServicesScreenTest, ConfirmDetachesTheCodeHandlerAndAttachesItAgainAfterAFailure) {
    ASSERT_TRUE(NewService("1.01.002")) << Errors();
    ASSERT_TRUE(Application->RunUserAction([&] { F("IDTIPSCBOSP").SetAsString("5"); }));
    // What the checks before the post find: whether the code handler is attached then.
    std::string during;
    const TClientDataSet::Event checks = Cds().BeforePost;
    // The wrapper notes the handler's state and then runs the real checks; without that second
    // step the post would not be refused and the failure path would go untested.
    Cds().BeforePost = [&](TClientDataSet& s) {
        during = F("CDSERVICO").OnChange ? "attached" : "detached";
        checks(s);
    };
    EXPECT_FALSE(Frm().sbtConfirmar->UserClick());
    // The wrapper refers to variables of this test, so it must not stay on the dataset after the
    // test ends.
    Cds().BeforePost = checks;
    EXPECT_EQ(during, "detached");
    EXPECT_NE(Errors().find("A Qtde.Fixa ou Qtde. Stand-by deve ser informada."), std::string::npos)
        << Errors();
    ASSERT_EQ(Cds().State(), TDataSetState::dsInsert);
    // Attached again: a new code typed on the pending row clears what the old one brought.
    ASSERT_TRUE(F("CDSERVICO").OnChange);
    // The description going empty is the visible effect of the handler, and shows that it works
    // again, not merely that one is set.
    ASSERT_TRUE(Application->RunUserAction([&] { F("CDSERVICO").SetAsString("S003"); }));
    EXPECT_EQ(F("DSSERVICO").AsString(), "");
    Cds().Cancel();
}

// The price table disappears after the page was loaded, so the refusal has to come from the state
// at the time of the command. No row may be appended first, which is why the dataset must still be
// browsing.
TEST_F(ServicesScreenTest, WithoutAPriceTableInForceNothingIsIncluded) {
    db_->Exec("DELETE FROM ITTABPRECOSE");
    db_->Exec("DELETE FROM TABPRECOSE");
    EXPECT_FALSE(Frm().mnuIncluir->UserClick());
    EXPECT_NE(Errors().find("Inclusão não permitida. Companhia não possui tabela de preço"),
              std::string::npos)
        << Errors();
    EXPECT_EQ(Cds().State(), TDataSetState::dsBrowse);
}

// Each case fills a new row so that one particular check is the first to fail, then posts. A
// failed check keeps the row pending for correction, in contrast to a refusal by the server, which
// undoes it.
TEST_F(ServicesScreenTest, TheChecksBeforeAPostComeInTheirOrder) {
    struct Case {
        const char* name;
        const char* code;
        std::function<void(ServicesScreenTest&)> change;
        std::string error;
    };
    // Builds the change for a case from its type and quantities. The inner function copies them,
    // because it runs in the loop below, long after the parameters are gone.
    auto set = [](const char* type, double requested, double fixed, double standby) {
        return [=](ServicesScreenTest& t) {
            t.F("IDTIPSCBOSP").SetAsString(type);
            t.F("QTSESOLICSP").SetAsFloat(requested);
            t.F("QTSERVFIXSP").SetAsFloat(fixed);
            t.F("QTSESBYPRSP").SetAsFloat(standby);
        };
    };
    // The quantities are chosen to isolate a check. Type 5 with 4 requested shows that a requested
    // quantity alone does not satisfy it, while the 1 requested with type 2 and with no type means
    // that some quantity is given, so the proportion is what is missing.
    const Case cases[] = {
        {"empty code", "", [](ServicesScreenTest&) {}, "Código do serviço deve ser informado."},
        {"unknown code", "9.99.999", [](ServicesScreenTest&) {}, "Serviço não cadastrado."},
        {"fixed quantity without fixed or stand-by", "1.01.002", set("5", 4, 0, 0),
         "A Qtde.Fixa ou Qtde. Stand-by deve ser informada."},
        {"one per passenger, all zero", "1.01.002", set("1", 0, 0, 0),
         "Uma das quantidades, solicitada, fixa ou stand-by, deve ser informada."},
        {"fixed proportion 0", "1.01.002", set("2", 1, 0, 0), "Proporção fixa deve ser informada."},
        {"loading empty", "1.01.002",
         [](ServicesScreenTest& t) {
             t.F("IDTIPSCBOSP").SetAsString("4");
             t.F("VRLOADSESP").Clear();
         },
         "O valor do loading deve ser informado."},
        {"no type", "1.01.002", set("", 1, 0, 0), "Proporção deve ser informada."},
    };
    for (const Case& c : cases) {
        ClearMessages();
        // A code that exists is looked up as a user would have it. The empty and the unknown code
        // are only typed, without the look-up, so that the check before the post has to find them
        // itself.
        if (std::string(c.code).size() > 0 && std::string(c.code) != "9.99.999")
            ASSERT_TRUE(NewService(c.code)) << c.name << Errors();
        else
            ASSERT_TRUE(Application->RunUserAction([&] {
                Cds().Append();
                F("CDARVSERV").SetAsString(c.code);
            })) << c.name;
        // Messages from filling the row are dropped, so the expected text can only come from what
        // follows.
        ClearMessages();
        ASSERT_TRUE(Application->RunUserAction([&] { c.change(*this); })) << c.name;
        EXPECT_FALSE(Post()) << c.name;
        EXPECT_NE(Errors().find(c.error), std::string::npos) << c.name << ": " << Errors();
        EXPECT_EQ(Cds().State(), TDataSetState::dsInsert) << c.name;
        Cds().Cancel();
    }
    // None of the refused rows may have reached the store, which still holds the one service it
    // started with.
    EXPECT_EQ(Stored("SELECT CAST(COUNT(*) AS TEXT) FROM SERVPLANO"), "1");
}

// The fixed quantity of 2 satisfies the page's own checks, so the post gets as far as the server,
// which refuses S003 for its item without a sector. The new row is then dropped altogether: no
// pending change and only the loaded service.
TEST_F(ServicesScreenTest, ARefusedPostIsUndoneAndShowsItsText) {
    ASSERT_TRUE(NewService("1.01.003")) << Errors();
    ASSERT_TRUE(Application->RunUserAction([&] { F("QTSERVFIXSP").SetAsFloat(2); }));
    EXPECT_FALSE(Post());
    EXPECT_NE(Errors().find("Alguma receita deste serviço não possui setor responsável "
                            "cadastrado, logo este não poderá ser incluído."),
              std::string::npos)
        << Errors();
    EXPECT_EQ(Cds().ChangeCount(), 0);
    EXPECT_EQ(Cds().RecordCount(), 1) << "the grid shows what was last loaded";
    EXPECT_EQ(Stored("SELECT CAST(COUNT(*) AS TEXT) FROM SERVPLANO"), "1");
}

TEST_F(ServicesScreenTest, TwoScreensPostingOneServiceTheSecondIsRefusedAndNothingLost) {
    // Another screen, in its own session, read the same plan and posts first.
    TNetConnection other;
    other.SetHost(server_->Host());
    other.SetPort(server_->Port());
    other.Connect();
    other.OpenSession("ANA", fixture::FixtureDb::Password(), "0001");
    // The arguments are named variables because the call below takes their addresses.
    Variant branch = "0001", airline = "0003", flight = "1234", segment = "01",
            day = Variant::FromDateTime(FixtureDay()), situation = "1";
    DataPacket read =
        other.Call("GetServPlano", {&branch, &airline, &flight, &segment, &day}).AsPacket();
    // The delta is built from this single row, so a wrong count must stop the test before it is
    // indexed.
    ASSERT_EQ(read.rows.size(), 1u);
    DataPacket delta;
    delta.fields = read.fields;
    delta.isDelta = true;
    // A modified row carries its values twice. Only one copy gets the 99, and the other keeps what
    // was read, which the server can compare with the stored row; here they match, so this first
    // post goes through.
    PacketRow changed{RowStatus::Modified, read.rows[0].values, read.rows[0].values};
    changed.values[read.FieldIndex("QTSESOLICSP")] = 99.0;
    delta.rows.push_back(changed);
    other.Call("SetServPlano", {&branch, &airline, &flight, &segment, &day, &situation, "S001",
                                Variant(), "0001", "PR-GUA", Variant(std::move(delta))});
    // The screen still holds the row as it was before the other post, so its own change to 150
    // starts from an outdated original.
    ASSERT_TRUE(Application->RunUserAction([&] {
        Cds().Edit();
        F("QTSESOLICSP").SetAsFloat(150);
    })) << Errors();
    EXPECT_FALSE(Post());
    EXPECT_NE(Errors().find("foi alterado ou excluído por outro usuário"), std::string::npos)
        << Errors();
    EXPECT_EQ(Cds().ChangeCount(), 0);
    // After the refusal the page goes back to the empty quantity it had loaded, not to its own 150
    // and not to the other operator's 99. The store keeps the 99, so the first post is not
    // overwritten.
    EXPECT_TRUE(F("QTSESOLICSP").IsNull()) << "the row as it was loaded";
    EXPECT_EQ(Stored("SELECT CAST(QTSESOLICSP AS TEXT) FROM SERVPLANO WHERE NRITEMPLANSP = 1"),
              "99.0");
}

// S004 is the only special service that is set up here to be planned, so it is row 1 of the
// search. Taking it shows the passenger's name, which an ordinary new row keeps hidden.
TEST_F(ServicesScreenTest, ASpecialServicePickedFromItsSearchTakesThePassengersName) {
    db_->Exec("INSERT INTO SERVICO (CDSERVICO, CDARVSERV, DSSERVICO, SGUNIDADE, IDTIPMANUAL, "
              "IDSERVESP, CDSETOR) VALUES ('S004', '1.02.004', 'Refeição sem glúten', 'UN', '1', "
              "'2', 'S1')");
    db_->Exec("INSERT INTO COMPOSERV (CDSERVICO, NRSEQCOMP, DSITEMCOMP, QTITEMCOMP, CDSETOR, "
              "DTINIVIGCOMP) VALUES ('S004', 1, 'item', 1, 'S1', :a)",
              {Variant::FromDateTime(FixtureDay() - 30)});
    db_->Exec("INSERT INTO ITTABPRECOSE VALUES ('0001', '0003', '001', '4', 'S004', 40, 1.5, "
              "2.5, '1')");
    ASSERT_TRUE(Application->RunUserAction([&] { Cds().Append(); })) << Errors();
    EXPECT_FALSE(Frm().dbeNmPassageiro->Visible()) << "a new row is no special service yet";
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("CDARVSERV"));
    Dialogs().PickRow(1);
    ASSERT_TRUE(Application->RunUserAction([&] { Frm().dbgServPlanoLog->UserKey('E', ssCtrl); }))
        << Errors();
    ASSERT_EQ(F("CDSERVICO").AsString(), "S004") << Errors();
    EXPECT_EQ(F("IDSERVESP").AsString(), "2");
    ASSERT_TRUE(Frm().dbeNmPassageiro->Visible());
    EXPECT_TRUE(Frm().lblPassageiro->Visible());
    // Typed through the control and not set on the field, so the test also covers the control's
    // link to the row.
    Type(*Frm().dbeNmPassageiro, "MARIA SOUZA");
    // Special services follow the same rule for type 5, so a fixed quantity is needed before the
    // post.
    ASSERT_TRUE(Application->RunUserAction([&] { F("QTSERVFIXSP").SetAsFloat(1); }));
    ASSERT_TRUE(Post()) << Errors();
    EXPECT_EQ(Stored("SELECT NMPAXESPSP FROM SERVPLANO WHERE CDSERVICO = 'S004'"), "MARIA SOUZA");
    EXPECT_EQ(F("NMPAXESPSP").AsString(), "MARIA SOUZA") << "reloaded from the answer";
    EXPECT_TRUE(Frm().dbeNmPassageiro->Visible()) << "the grid stands on the special service";
}

} // namespace
