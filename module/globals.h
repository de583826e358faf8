#pragma once
// The main screen's unit state, one copy per loaded package. Values at load: boPrimVez true,
// everything else empty, zero, false or none. Closing the screen resets frmAlteraPlano,
// boStCriado and boPrimVez, so a screen built after a close starts as the first one did.
#include <memory>
#include <string>

#include "module/package_export.h"
#include "module/vootrecho.h"

class TForm;
class TfrmAlteraPlano;

// The unit state as one value: its members' initializers are the values at load.
struct ATE_PACKAGE_API TUnitState {
    TfrmAlteraPlano* frmAlteraPlano = nullptr; // the one screen, or none
    bool boStCriado = false;                   // the screen exists
    bool boPrimVez = true;                     // the first-activation steps are still to run
    bool boActive = false;                     // the initial page activation has run
    std::string StLocalCriacao;                // creation context, upper case, for one opening
    TForm* frmOrig = nullptr;                  // the host screen that opened this one
    std::string stNrHrLimPrev;                 // airline's limit hours "HHMM"
    std::string stSomaHora;
    TVALORANT ValorAnt;
    double doQtAnterior = 0;
    bool boCancel = false;
    bool boMudouEquip = false;
    // The segment being built by the last fill of the segment list (shared with its entry, so
    // it never dangles once the list is cleared).
    std::shared_ptr<TVOOTRECHO> objVooTrecho;

    bool operator==(const TUnitState&) const = default;
};

// The package's one unit state, and its members by the names the screen uses.
extern ATE_PACKAGE_API TUnitState unitState;
extern ATE_PACKAGE_API TfrmAlteraPlano*& frmAlteraPlano;
extern ATE_PACKAGE_API bool& boStCriado;
extern ATE_PACKAGE_API bool& boPrimVez;
extern ATE_PACKAGE_API bool& boActive;
extern ATE_PACKAGE_API std::string& StLocalCriacao;
extern ATE_PACKAGE_API TForm*& frmOrig;
extern ATE_PACKAGE_API std::string& stNrHrLimPrev;
extern ATE_PACKAGE_API std::string& stSomaHora;
extern ATE_PACKAGE_API TVALORANT& ValorAnt;
extern ATE_PACKAGE_API double& doQtAnterior;
extern ATE_PACKAGE_API bool& boCancel;
extern ATE_PACKAGE_API bool& boMudouEquip;
extern ATE_PACKAGE_API std::shared_ptr<TVOOTRECHO>& objVooTrecho;

// Every member back to its value at load, as when the package is loaded afresh (the tests run
// one screen after another in one process).
ATE_PACKAGE_API void ResetUnitState();
