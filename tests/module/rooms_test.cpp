// The screen's rooms: built once each, in the order the screen writes down, an order that keeps
// every room after the rooms it needs; and the catalog the rooms share, one part beside each.
#include "module/host/catalog.h"
#include "module/screen_room.h"
#include "support/screen_fixture.h"

namespace {

using fixture::ScreenTest;

// Opens the screen before each test and works on the list of rooms it holds. The tests read that
// list for names, built state and order, and pass CheckRoomOrder other arrangements of the same
// room objects to see which ones it refuses. Building is exercised only to show that a second
// build of one room fails. The remaining tests check what the rooms left behind: pages, menu
// items, parent controls and catalog texts.
class RoomsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenPlain();
    }
    // Finds a room by name among those the screen has already built. An unknown name marks the
    // test as failed and returns null; the test itself runs on.
    TScreenRoom* Room(const std::string& name) {
        for (TScreenRoom* room : Frm().Rooms())
            if (name == room->RoomName())
                return room;
        ADD_FAILURE() << "no room " << name;
        return nullptr;
    }
};

TEST_F(RoomsTest, TheScreenBuildsEachRoomOnceInItsWrittenOrder) {
    std::string order;
    for (TScreenRoom* room : Frm().Rooms()) {
        order += std::string(room->RoomName()) + ";";
        EXPECT_TRUE(room->RoomBuilt()) << room->RoomName();
    }
    EXPECT_EQ(order, "plan;forecast;services;flight;operations;reports;");
    EXPECT_NO_THROW(CheckRoomOrder(Frm().Rooms()));
    try {
        Room("plan")->BuildRoom(Frm().Rooms());
        // Reached only if the second build did not throw; the catch below then has nothing to
        // compare.
        ADD_FAILURE() << "a room was built twice";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "The screen's room 'plan' is built twice");
    }
}

TEST_F(RoomsTest, AnOrderThatPutsARoomBeforeWhatItNeedsIsRefused) {
    struct Case {
        std::vector<const char*> order;
        const char* error;
    } cases[] = {
        {{"forecast", "plan", "services", "flight"},
         "The screen's room 'forecast' is built before 'plan', which it needs"},
        {{"plan", "services", "forecast", "flight"},
         "The screen's room 'services' is built before 'forecast', which it needs"},
        {{"plan", "forecast", "flight", "services"},
         "The screen's room 'flight' is built before 'services', which it needs"},
        {{"plan", "forecast", "flight"},
         "The screen's room 'flight' needs 'services', which the screen does not have"},
        {{"plan", "operations", "plan"}, "The screen's room 'plan' is listed twice"},
    };
    // CheckRoomOrder gets pointers to rooms that are already built and judges the sequence alone,
    // so nothing is built again. The table separates a needed room that comes later in the list
    // from one that is absent: "flight" before "services" and "flight" without "services" give
    // different messages.
    for (const Case& c : cases) {
        std::vector<TScreenRoom*> order;
        for (const char* name : c.order)
            order.push_back(Room(name));
        try {
            CheckRoomOrder(order);
            ADD_FAILURE() << c.error;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    // Operations and reports need nothing of the pages: either order is fine.
    EXPECT_NO_THROW(CheckRoomOrder({Room("plan"), Room("reports"), Room("operations")}));
}

TEST_F(RoomsTest, EachPageRoomBuildsItsPageAndMenuItemInPageOrder) {
    struct Page {
        TTabSheet* sheet;
        TMenuItem* item;
        const char* caption;
    } pages[] = {
        {Frm().tshPadrao, Frm().mnuPrevPax, "Previsão de Pax"},
        {Frm().tshServico, Frm().mnuServico, "Serviço"},
        {Frm().tshTrocaPref, Frm().mnuTrocaPref, "Troca de Prefixo e Horário / Cancelamento"}};
    // The loop index serves both as page index and as menu position, so the two orders cannot
    // drift apart unnoticed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].sheet->PageIndex(), i) << pages[i].caption;
        EXPECT_EQ(pages[i].sheet->Caption(), pages[i].caption);
        EXPECT_EQ(Frm().mnuOperacao->Items(i), pages[i].item) << pages[i].caption;
    }
    // The separator directly follows the three page items, at position 3.
    EXPECT_EQ(Frm().mnuOperacao->Items(3), Frm().mnuSepPaginas);
    // The flight page's controls are on the flight page.
    for (TControl* control : std::initializer_list<TControl*>{
             Frm().btnPesqEquip, Frm().btnPesqPrefixo, Frm().grbCaracteristica})
        EXPECT_EQ(control->Parent(), Frm().tshTrocaPref) << control->Name();
    // The check boxes sit one level deeper: their parent is the group box, which the loop above
    // places on the flight page.
    for (TControl* control : std::initializer_list<TControl*>{Frm().chbAbast, Frm().chbAtend})
        EXPECT_EQ(control->Parent(), Frm().grbCaracteristica) << control->Name();
}

TEST_F(RoomsTest, TheScreensCatalogIsThePartsOfItsRooms) {
    const TCatalog& catalog = EmbeddedCatalog("msgPadrao");
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {{"Cia_Deve", "Companhia deve ser informada."}, // plan/
                 {"Data_Deve", "Data do plano de voô deve ser informada."},
                 {"At", "At"}}; // module/
    for (const Case& c : cases) {
        // Stops the test on a missing key, since the next line dereferences the pointer.
        ASSERT_NE(catalog.Find(c.key), nullptr) << c.key;
        EXPECT_EQ(*catalog.Find(c.key), c.text);
    }
}

} // namespace
