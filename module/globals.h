#pragma once
// The main screen's unit state, one copy per loaded package. Values at load: boPrimVez true,
// everything else empty, zero, false or none. Closing the screen resets only frmAlteraPlano and
// boStCriado, so a screen built after a close skips the first-activation steps.
#include <memory>
#include <string>

#include "module/package_export.h"
#include "module/vootrecho.h"

class TForm;
class TfrmAlteraPlano;

extern ATE_PACKAGE_API TfrmAlteraPlano* frmAlteraPlano; // the one screen, or none
extern ATE_PACKAGE_API bool boStCriado;                 // the screen exists
extern ATE_PACKAGE_API bool boPrimVez; // the first-activation steps are still to run
extern ATE_PACKAGE_API bool boActive;  // the initial page activation has run
extern ATE_PACKAGE_API std::string
    StLocalCriacao;                    // creation context, upper case, until a segment fill
extern ATE_PACKAGE_API TForm* frmOrig; // the host screen that opened this one
extern ATE_PACKAGE_API std::string stNrHrLimPrev; // airline's limit hours "HHMM"
extern ATE_PACKAGE_API std::string stSomaHora;
extern ATE_PACKAGE_API TVALORANT ValorAnt;
extern ATE_PACKAGE_API double doQtAnterior;
extern ATE_PACKAGE_API bool boCancel;
extern ATE_PACKAGE_API bool boMudouEquip;
// The segment being built by the last fill of the segment list (shared with its entry, so it
// never dangles once the list is cleared).
extern ATE_PACKAGE_API std::shared_ptr<TVOOTRECHO> objVooTrecho;
