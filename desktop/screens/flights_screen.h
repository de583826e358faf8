#pragma once
// TfrmVoosDia: the day's flights of the login branch, read from the application server, and
// the screen the plan alteration is opened from. It is a platform form (rendered by the Qt
// widget set like any other), so the module reads the components it names from it:
// "medFilial", "edtFilial", "depProxData", "dbgVoo_Atendidos", "cdsVoo_Atendidos",
// "cdsVooProd" and "cdsVoo_Gerados".
//
// Flights in production (every segment not yet served) and served flights list one row per
// segment; generated flights one row per flight. "Alterar plano" (or Enter in a list) opens the
// module with the context "PROGRAMA" for the segment chosen in the first two lists, and with
// "ATE01500" (plan date from the date field) for a flight chosen in the third.
#include "module/host/date_edit.h"
#include "module/host/search_button.h"
#include "module/server/net_connection.h"
#include "platform/data/datasource.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/pages.h"
#include "platform/ui/panels.h"

class TfrmVoosDia : public TForm {
public:
    // How the module is opened: the package's entry, given the context array.
    using OpenModule = std::function<void(const Variant& param)>;

    TfrmVoosDia(TComponent* owner, OpenModule open);

    TPanel* panFiltro;
    TLabel *lblFilial, *lblData;
    TMaskEdit* medFilial;
    TEdit* edtFilial;
    TDateEditPlus* depProxData;
    TButton* btnAtualizar;
    TButtonFlat* sbtAlterarPlano;
    TPageControl* pgcVoos;
    TTabSheet *tshVooProd, *tshVooAtendidos, *tshVooGerados;
    TDBGrid *dbgVooProd, *dbgVoo_Atendidos, *dbgVoo_Gerados;
    TClientDataSet *cdsVooProd, *cdsVoo_Atendidos, *cdsVoo_Gerados;
    TDataSource *dtsVooProd, *dtsVoo_Atendidos, *dtsVoo_Gerados;
    TNetConnection* netVoos;

    // Reads the flights of the branch and date shown.
    void Carregar();
    // Opens the plan alteration for the row chosen (see the top of this file).
    void AlterarPlano();

private:
    void FormCreate();
    TDBGrid* AddGrid(TTabSheet* page, const std::string& name, TDataSource* source);
    OpenModule open_;
};

// The field list of the segment lists (cdsVooProd, cdsVoo_Atendidos).
void DefineSegmentFields(TClientDataSet& set);
