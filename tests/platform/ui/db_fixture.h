/*
 * Gives the database-control tests a client data set with five fields and a data source bound to
 * it, both made on the UI fixture's form. SetUp leaves the set without rows, so a derived fixture
 * can first bind its controls and set formats, and must then call Load itself.
 */
#pragma once
// A forecast-like set (class, passengers, stand-by, take-off time) on the test form.
#include "ui_test_fixture.h"

#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"

class DbTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        cds = &form->Make<TClientDataSet>("cdsPrevisaoPax");
        cds->AddField("SGCLASSE", FieldKind::Text, 5);
        cds->AddField("QTTOTPAXAT", FieldKind::Number);
        cds->AddField("QTPAXSBY", FieldKind::Number);
        cds->AddField("HRPREVDECPV", FieldKind::Text, 4).SetEditMask("!99:99;0; ");
        cds->AddField("CDCLASSE", FieldKind::Text, 4).SetVisible(false);
        dts = &form->Make<TDataSource>("dtsPrevPax");
        dts->SetDataSet(cds);
    }
    void Load() {
        DataPacket p;
        p.fields = cds->FieldDefs();
        // The five values follow the order of the AddField calls. An empty hour becomes a null
        // Variant, so row F holds a null HRPREVDECPV.
        auto row = [&](const char* cls, double pax, double sby, const char* hour, const char* cd) {
            p.rows.push_back(PacketRow{RowStatus::Unmodified,
                                       {Variant(cls), Variant(pax), Variant(sby),
                                        *hour ? Variant(hour) : Variant(), Variant(cd)},
                                       {}});
        };
        row("Y", 100, 5, "1000", "0001");
        row("C", 20, 0, "1130", "0002");
        row("F", 8, 0, "", "0003");
        cds->SetData(p);
    }
    TField& F(const char* name) { return cds->FieldByName(name); }
    TClientDataSet* cds;
    TDataSource* dts;
};
