#include "module/command_rule.h"

TCommandState DecideCommands(const TCommandInputs& in) {
    TCommandState out;
    const bool editing = Editing(in.state);
    const bool browsingRows = in.state == TDataSetState::dsBrowse && in.rows;

    // While a page's set is edited only that page stays open; the other two need the forecast.
    out.pagePrevPax = !editing || in.page == 0;
    out.pageServico = in.forecastRows && (!editing || in.page == 1);
    out.pageTrocaPref = in.forecastRows && (!editing || in.page == 2);
    // A page item also needs a segment to show the page of.
    out.itemPrevPax = out.pagePrevPax && in.segments;
    out.itemServico = out.pageServico && in.segments;
    out.itemTrocaPref = out.pageTrocaPref && in.segments;

    out.include = in.baseInclude;
    out.alter = in.baseAlter;
    out.remove = in.baseDelete;
    out.locate = in.baseLocate;
    out.verify = in.baseVerify;
    switch (in.page) {
    case 0:
        out.include = in.baseInclude && in.segments;
        out.alter = in.baseAlter && in.forecastNormal;
        out.cancelClass = browsingRows && in.forecastNormal;
        break;
    case 1:
        out.remove = false;
        out.alter = browsingRows && in.servicePending;
        out.cancelServ = browsingRows && in.servicePending;
        out.verify = in.state == TDataSetState::dsBrowse;
        break;
    case 2:
        out.include = false;
        out.remove = false;
        out.locate = false;
        break;
    default:
        break;
    }

    out.deleteFlight = !in.planEditing && in.flightRow;
    out.regenerate = out.deleteFlight && in.forecastRows;
    // The key may not change under a pending edit, whichever set holds it.
    const bool anyEditing = editing || in.planEditing;
    out.header = !anyEditing;
    out.branch = !in.branchFixed && !anyEditing;
    return out;
}
