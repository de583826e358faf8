// The one rule for the main screen's commands: from the page shown, the state of its set, the
// current row and the plan's sets, which pages, commands and header controls may be used.
#include <gtest/gtest.h>

#include <string>

#include "module/command_rule.h"

namespace {

using S = TDataSetState;

// The inputs of a browsed plan on the page, its rows and segments there, the base screen's
// own state as it sets it for a browsed set with rows.
TCommandInputs Browsed(int page) {
    // planEditing and branchFixed keep their default here; the cases about them set them.
    // Everything else is favourable, so a case shows the effect of the few inputs it changes.
    TCommandInputs in;
    in.page = page;
    in.state = S::dsBrowse;
    in.rows = true;
    in.forecastNormal = true;
    in.servicePending = true;
    in.segments = true;
    in.forecastRows = true;
    in.flightRow = true;
    in.baseInclude = in.baseAlter = in.baseDelete = in.baseLocate = in.baseVerify = true;
    return in;
}

// The base screen's state while the data source's set is edited or inserted.
TCommandInputs Editing(int page, S state) {
    TCommandInputs in = Browsed(page);
    in.state = state;
    // The state describes only the set of the page shown, while planEditing speaks for the whole
    // plan. Both are set here because the edited set belongs to the plan; a case below sets
    // planEditing alone to tell the two apart.
    in.planEditing = true;
    in.baseInclude = in.baseAlter = in.baseDelete = in.baseLocate = in.baseVerify = false;
    return in;
}

// What is on, as "pages:012 items:012 include,alter,...".
std::string On(const TCommandState& s) {
    // Pages and menu items are written apart because they can differ: a forecast without segments
    // gives "pages:012 items: ", with the pages on and no item on.
    std::string text = "pages:";
    text += s.pagePrevPax ? "0" : "";
    text += s.pageServico ? "1" : "";
    text += s.pageTrocaPref ? "2" : "";
    text += " items:";
    text += s.itemPrevPax ? "0" : "";
    text += s.itemServico ? "1" : "";
    text += s.itemTrocaPref ? "2" : "";
    text += " ";
    // The order of this table is the order of the names in the expected strings, so moving an
    // entry changes the text that every case with several commands expects.
    const std::pair<bool, const char*> flags[] = {
        {s.include, "include"},       {s.alter, "alter"},
        {s.remove, "delete"},         {s.locate, "locate"},
        {s.verify, "verify"},         {s.cancelClass, "cancelClass"},
        {s.cancelServ, "cancelServ"}, {s.deleteFlight, "deleteFlight"},
        {s.regenerate, "regenerate"}, {s.header, "header"},
        {s.branch, "branch"}};
    // Each name brings its own comma, so a list ends in one, as in "header,branch,". With nothing
    // on, the text ends in the space after the items, as in "pages:0 items:0 ".
    for (const auto& [on, name] : flags)
        if (on)
            text += std::string(name) + ",";
    return text;
}

// Each case starts from a browsed, edited or closed plan, changes a few inputs and compares the
// whole text from On. A command that comes on by mistake therefore fails the case just as a
// missing one does.
TEST(CommandRule, EachPageAndStateGivesItsCommands) {
    struct Case {
        const char* what;
        TCommandInputs in;
        const char* on;
    };
    // The inputs come in by value, so the change touches a copy and the result can be written
    // straight into the table. The change is a generic parameter because each lambda has its own
    // type.
    auto with = [](TCommandInputs in, auto change) {
        change(in);
        return in;
    };
    const Case cases[] = {
        {"forecast browsed", Browsed(0),
         "pages:012 items:012 include,alter,delete,locate,verify,cancelClass,deleteFlight,"
         "regenerate,header,branch,"},
        {"forecast without segments: no include even when the base enabled it",
         with(Browsed(0), [](TCommandInputs& i) { i.segments = false; }),
         "pages:012 items: alter,delete,locate,verify,cancelClass,deleteFlight,regenerate,header,"
         "branch,"},
        {"forecast row cancelled: no alter, no class cancellation",
         with(Browsed(0), [](TCommandInputs& i) { i.forecastNormal = false; }),
         "pages:012 items:012 include,delete,locate,verify,deleteFlight,regenerate,header,"
         "branch,"},
        {"forecast alter kept only when the base enabled it",
         with(Browsed(0), [](TCommandInputs& i) { i.baseAlter = false; }),
         "pages:012 items:012 include,delete,locate,verify,cancelClass,deleteFlight,regenerate,"
         "header,branch,"},
        {"forecast row inserted: the other pages and the header off", Editing(0, S::dsInsert),
         "pages:0 items:0 "},
        {"services browsed, pending service: delete never", Browsed(1),
         "pages:012 items:012 include,alter,locate,verify,cancelServ,deleteFlight,regenerate,"
         "header,branch,"},
        {"services, service issued in a delivery: no alter, no service cancellation",
         with(Browsed(1), [](TCommandInputs& i) { i.servicePending = false; }),
         "pages:012 items:012 include,locate,verify,deleteFlight,regenerate,header,branch,"},
        {"services, alter whatever the base says for a pending browsed service",
         with(Browsed(1), [](TCommandInputs& i) { i.baseAlter = false; }),
         "pages:012 items:012 include,alter,locate,verify,cancelServ,deleteFlight,regenerate,"
         "header,branch,"},
        {"services without rows",
         with(Browsed(1),
              [](TCommandInputs& i) {
                  // servicePending stays true on purpose. A pending service gives alter even when
                  // the base refuses it, so this case shows that the lack of rows alone takes away
                  // alter and cancelServ.
                  i.rows = false;
                  i.baseAlter = i.baseDelete = i.baseLocate = false;
              }),
         "pages:012 items:012 include,verify,deleteFlight,regenerate,header,branch,"},
        {"services row edited", Editing(1, S::dsEdit), "pages:1 items:1 "},
        {"flight browsed: no include, delete, locate or cancellations", Browsed(2),
         "pages:012 items:012 alter,verify,deleteFlight,regenerate,header,branch,"},
        {"flight edited", Editing(2, S::dsEdit), "pages:2 items:2 "},
        {"forecast empty: services and flight pages off, regeneration off, deletion on",
         with(Browsed(0),
              [](TCommandInputs& i) {
                  // forecastRows is what the other pages and regeneration hang on here, and
                  // flightRow stays true, which keeps deleteFlight on. Segments stay true as well,
                  // so include remains, although the items shrink to "0" with the pages.
                  i.rows = i.forecastRows = i.forecastNormal = false;
                  i.baseAlter = i.baseDelete = i.baseLocate = false;
              }),
         "pages:0 items:0 include,verify,deleteFlight,header,branch,"},
        {"no flight data: neither deletion nor regeneration",
         with(Browsed(0), [](TCommandInputs& i) { i.flightRow = false; }),
         "pages:012 items:012 include,alter,delete,locate,verify,cancelClass,header,branch,"},
        {"branch fixed by the host",
         with(Browsed(2), [](TCommandInputs& i) { i.branchFixed = true; }),
         "pages:012 items:012 alter,verify,deleteFlight,regenerate,header,"},
        {"another plan set edited while the forecast is browsed: header and plan-wide off",
         with(Browsed(0), [](TCommandInputs& i) { i.planEditing = true; }),
         "pages:012 items:012 include,alter,delete,locate,verify,cancelClass,"},
        {"plan closed (header being edited)",
         with(TCommandInputs{}, [](TCommandInputs& i) { i.segments = true; }),
         "pages:0 items:0 header,branch,"},
    };
    // EXPECT lets the remaining cases run after a failure, and the case's description in the
    // message tells which rule broke.
    for (const Case& c : cases)
        EXPECT_EQ(On(DecideCommands(c.in)), c.on) << c.what;
}

} // namespace
