// The alignment rules seen headless: each aligned control's place in its parent, top and bottom
// across the width, left and right down the height left, the client control in what remains.
#include "ui_test_fixture.h"

#include "platform/ui/align.h"
#include "platform/ui/panels.h"

namespace {

class AlignTest : public UiTest {
protected:
    TPanel& Panel(const char* name, TAlign align, int left, int top, int width, int height,
                  TWinControl* parent = nullptr) {
        TPanel& panel = Add<TPanel>(name, parent);
        panel.SetBounds(left, top, width, height);
        panel.SetAlign(align);
        return panel;
    }
};

TEST_F(AlignTest, EachAlignedControlTakesItsPlaceInTheOrderOfTheRules) {
    form->SetBounds(100, 50, 300, 200);
    // Created out of order: tops go by Top, bottoms lowest first, lefts by Left, rights
    // rightmost first.
    Panel("panTopo2", TAlign::alTop, 0, 5, 10, 20);
    Panel("panTopo1", TAlign::alTop, 0, 0, 10, 10);
    Panel("panRodape", TAlign::alBottom, 0, 0, 10, 15);
    Panel("panEsquerda", TAlign::alLeft, 0, 0, 40, 10);
    Panel("panDireita1", TAlign::alRight, 10, 0, 30, 10);
    Panel("panDireita2", TAlign::alRight, 20, 0, 20, 10);
    TPanel& client = Panel("panCliente", TAlign::alClient, 0, 0, 10, 10);
    Panel("panOculto", TAlign::alTop, 0, 0, 10, 50).SetVisible(false);
    Panel("panLivre", TAlign::alNone, 7, 8, 9, 10);
    Panel("panDentro", TAlign::alTop, 0, 0, 10, 5, &client);
    struct Case {
        const char* name;
        const char* place; // left, top, right, bottom in the parent's client area
    } cases[] = {
        {"panTopo1", "0,0,300,10"},        {"panTopo2", "0,10,300,30"},
        {"panRodape", "0,185,300,200"},    {"panEsquerda", "0,30,40,185"},
        {"panDireita2", "280,30,300,185"}, {"panDireita1", "250,30,280,185"},
        {"panCliente", "40,30,250,185"},   {"panLivre", "7,8,16,18"},
        {"panDentro", "0,0,210,5"}, // inside the client panel, across its width
    };
    for (const Case& c : cases) {
        auto* control = dynamic_cast<TControl*>(form->FindComponent(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(RectToText(AlignedBounds(*control)), c.place) << c.name;
    }
}

TEST_F(AlignTest, AWidgetSetsOwnSizesAndTheAreaLeftForTheRest) {
    TPanel& top = Panel("panTopo", TAlign::alTop, 0, 0, 10, 0);
    TPanel& left = Panel("panEsquerda", TAlign::alLeft, 0, 0, 0, 10);
    TAlignSizes sizes;
    sizes.height = [](const TControl& c, int width) {
        return c.Height() > 0 ? c.Height() : width / 10;
    };
    sizes.width = [](const TControl& c) { return c.Width() > 0 ? c.Width() : 25; };
    const TAlignResult result = AlignChildren({&top, &left}, Rect(10, 10, 210, 110), sizes);
    ASSERT_EQ(result.places.size(), 2u);
    EXPECT_EQ(RectToText(result.places[0].rect), "10,10,210,30");
    EXPECT_EQ(RectToText(result.places[1].rect), "10,30,35,110");
    EXPECT_EQ(RectToText(result.rest), "35,30,210,110");
}

} // namespace
