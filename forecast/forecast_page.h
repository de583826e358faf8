#pragma once
// TForecastPage: page 0, "Previsão de Pax": the base screen's grid page (tshPadrao, dbgPadrao)
// over the passenger forecast of the selected segment, and its menu item. The forecast's own
// handlers live here: the set's events (insert, the checks before a post, the post and the
// deletion sent to the server, the log of the current class), the class check, the capacity of
// a class, the class cancellation and deletion, and the grid's painting, columns, keys and
// class search.
#include <string>

#include "module/host/query/adoibquery.h"
#include "module/screen_room.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"

class ATE_PACKAGE_API TForecastPage : public TScreenRoom {
public:
    explicit TForecastPage(TfrmAlteraPlano& screen) : TScreenRoom(screen) {}
    const char* RoomName() const override { return "forecast"; }
    // It shows the plan's forecast set.
    std::vector<std::string> RoomNeeds() const override { return {"plan"}; }

    TMenuItem* mnuPrevPax = nullptr;
    // The log of the current class, under the forecast grid.
    TSplitter* splPrevPax = nullptr;
    TDataSource* dtsLogPrevPax = nullptr;
    TDBGrid* dbgLogPrevPax = nullptr;
    // The class check's answer and the class search's list.
    TClientDataSet *cdsVdClasseCia = nullptr, *cdsClasseCia = nullptr;
    TDataSource* dtsClasseCia = nullptr;
    // Capacity of a class (the suite's database, read-only).
    TADOIBQuery *qryConfigVoo = nullptr, *qryConfigPref = nullptr, *qryConfigEqui = nullptr,
                *qryVerifVoo = nullptr;
    // The fields of the row last validated for posting that are null or empty, each followed
    // by "|".
    std::string stCamposNulos;

    void mnuPrevPaxClick(TComponent* sender);

    // --- The forecast set's events (forecast/forecast_post.cpp) --------------------------------
    void cdsPrevisaoPaxBeforeInsert(TClientDataSet& dataSet);
    void cdsPrevisaoPaxAfterInsert(TClientDataSet& dataSet);
    void cdsPrevisaoPaxBeforePost(TClientDataSet& dataSet);
    void cdsPrevisaoPaxAfterPost(TClientDataSet& dataSet);
    void cdsPrevisaoPaxAfterCancel(TClientDataSet& dataSet);
    void cdsPrevisaoPaxBeforeDelete(TClientDataSet& dataSet);
    void cdsPrevisaoPaxAfterDelete(TClientDataSet& dataSet);
    void cdsPrevisaoPaxAfterScroll(TClientDataSet& dataSet);
    void dtsPrevPaxStateChange(TDataSource& source);
    void dtsPrevPaxDataChange(TDataSource& source, TField* field);
    // Checks the typed class and sets CDCLASSE and IDCLASSE; an empty class is an error only
    // when `required`.
    void Vd_Classe(bool required);
    // The seats of the current row's class: flight, else prefix, else equipment; 0 for none.
    double CapacidadeClasse();
    // Loads the log of the current forecast row.
    void CarregaLogPrevPax();

    // --- Class cancellation and deletion (forecast/forecast_classes.cpp) -----------------------
    void sbtCancelClassClick(TComponent* sender);
    void CancelaPrevPax();
    void ExcluiPrevPax();

    // --- The grid (forecast/forecast_grid.cpp) -------------------------------------------------
    void dbgPadraoDrawColumnCell(TComponent* sender, const TRect& rect, int dataCol,
                                 TColumn& column, TGridDrawState state);
    void dbgPadraoColEnter(TComponent* sender);
    void dbgPadraoColExit(TComponent* sender);
    void dbgPadraoEditButtonClick(TComponent* sender);
    // After the base screen's key handling: the stand-by filter while inserting.
    void FiltraTeclaPrevPax(char32_t& key);

protected:
    void Build() override;

private:
    // The selected segment's flight state and take-off from the flight data just loaded.
    void AtualizaTrechoDoPlano();
    // The limit question of the class operations: true when the sum of now and the airline's
    // limit hours reaches the take-off time of today's plan.
    bool LimiteAtingido();
    // Steps 1 to 6 of the class deletion (guard, breakdown, past plan, limit, question, lock):
    // true to go on; the refusals show their messages and abort.
    bool ChecaExclusaoClasse();
    // Reads the stored forecast again, staying on the same class.
    void RecarregaPrevisao();
    void BuildLog();
    void BuildQueries();
    void BuildGrid();
};
