#pragma once
// The guards the main screen runs before it changes stored plan data: the billing-period lock
// (with the supervisor's release), invoices already generated, and billed deliveries. They keep
// no state between calls; each works on what the screen's header and data sets hold when it
// runs, reached through TGuardScreen (the screen owns everything named there).
#include <functional>
#include <string>

#include "module/package_export.h"
#include "operations/frm_conf_oper.h"
#include "platform/data/dataset.h"

class TForm;
class TMessages;
class TNetConnection;

struct TGuardScreen {
    TForm* form = nullptr;                      // the screen, for the busy animation
    TNetConnection* connection = nullptr;       // netAlteraPlanoVoo
    const TMessages* catalog = nullptr;         // the screen's msgPadrao
    TClientDataSet* cdsParamComisAux = nullptr; // re-read for the header's branch
    TClientDataSet* cdsPrevisaoPax = nullptr;   // its current record keys the invoice check
    TClientDataSet* cdsServPlano = nullptr;     // cancelled when billed deliveries block
    TClientDataSet* cdsPlanoVoo = nullptr;      // keys the all-classes check without a forecast
    TClientDataSet* cdsServFatur = nullptr;     // one field, QUANT (DefineServFatur)
    TClientDataSet* cdsCompanhia = nullptr;     // CDCIA of the header's airline
    std::function<std::string()> branch;        // medFilial's text
    std::function<TDateTime()> planDate;        // depPlanoVoo's date (0: none)
    std::function<std::string()> flight;        // medNrVoo's text
    std::function<std::string()> segment;       // CDTRECHO of the segment chosen in cbbTrecho
    // Opens the release dialog; CriaConfOper when empty.
    std::function<bool(const std::string& group, const TConfOperPlano& plano)> confirm;
};

class ATE_PACKAGE_API TMaintenanceGuards {
public:
    explicit TMaintenanceGuards(TGuardScreen screen);

    // True: the caller may go on. False: it must stop without a further message; the pending
    // edit or insert of `dataSet` (may be null) has been cancelled by then. A locked period that
    // nobody may release shows Periodo_bloq and aborts the action.
    bool Vd_PeriodoFaturamento(TClientDataSet* dataSet);
    // Aborts with NFGERADA when the plan (its current class only, or any class) has invoices.
    // The forecast's current row gives the plan; for all classes of a plan without forecast
    // rows the flight data's row does (when given).
    void verificaNFsGeradas(bool currentClassOnly);
    // Where the header branch's parameters ask for it (IDBLOQDELCOMPFA "S"), aborts with
    // ServFatu, cancelling cdsServPlano's pending change, when the segment's deliveries have a
    // billed quantity.
    void ValidaServFat();

    // The field cdsServFatur has.
    static void DefineServFatur(TClientDataSet& cds);

private:
    // getParamComis for the header's branch into cdsParamComisAux.
    void RefreshParams();
    TConfOperPlano Plano() const;

    TGuardScreen screen_;
};
