#pragma once
// Which of the main screen's commands may be used, decided in one place from what the screen
// holds at that moment: the page shown, the state of the data source's set (the set of that
// page), the current row's situation, the segment list and the plan's sets. The screen gathers
// the inputs and applies the answer on every state change and every new current row.
#include "module/package_export.h"
#include "platform/data/dataset.h"

struct TCommandInputs {
    int page = 0;                                    // 0 forecast, 1 services, 2 flight
    TDataSetState state = TDataSetState::dsInactive; // dtsPadrao's
    bool rows = false;                               // dtsPadrao's set is open and has rows
    bool forecastNormal = false;                     // current forecast row's STSERVICO is "Pe"
    bool servicePending = false;                     // current service's IDSITSERSP is "1"
    bool segments = false;                           // the segment list has entries
    bool forecastRows = false;                       // cdsPrevisaoPax is open and has rows
    bool flightRow = false;                          // cdsPlanoVoo is open and has a row
    bool planEditing = false;                        // a plan set is in edit or insert
    bool branchFixed = false;                        // the host's ModuFili
    // What the base screen's own state handling has just set.
    bool baseInclude = false, baseAlter = false, baseDelete = false, baseLocate = false,
         baseVerify = false;
};

struct TCommandState {
    // The three pages and their menu items.
    bool pagePrevPax = false, pageServico = false, pageTrocaPref = false;
    bool itemPrevPax = false, itemServico = false, itemTrocaPref = false;
    // The base screen's commands (menu entry and button alike); locate is its fourth.
    bool include = false, alter = false, remove = false, locate = false, verify = false;
    // The screen's own.
    bool cancelClass = false, cancelServ = false, deleteFlight = false, regenerate = false;
    // The header panel, and the branch field with its search button.
    bool header = false, branch = false;
};

ATE_PACKAGE_API TCommandState DecideCommands(const TCommandInputs& in);
