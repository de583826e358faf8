#pragma once
// TfrmConfOper, "Atendimento" (ATE01503): a member of an operator group confirms, with his
// password, that a plan of a locked billing period may be changed. The lookup and the search
// list bring operators' codes and names only; the password is checked by the application
// server (ConfirmaOperador), which records the release for this session and plan.
#include <string>

#include "module/host/frm_roti_geral.h"
#include "module/host/query/adoibquery.h"
#include "module/host/search_button.h"
#include "module/package_export.h"
#include "platform/data/datasource.h"
#include "platform/ui/edit.h"
#include "platform/ui/label.h"

class TNetConnection;

// The plan the release is asked for, and the connection that asks the server.
struct TConfOperPlano {
    TNetConnection* connection = nullptr;
    std::string branch, airline, flight, segment; // CDFILIAL, CDCIA, NRVOO, CDTRECHO
    Variant date;                                 // DTHRPLAVOOPV
};

class ATE_PACKAGE_API TfrmConfOper : public TfrmRotiGeral {
public:
    explicit TfrmConfOper(TComponent* owner, std::string name = "frmConfOper");
    ~TfrmConfOper() override;

    TLabel* Label1;
    TMaskEdit* medCdOperador;
    TBtnPesquisa* btpPesqOper;
    TEdit* edtNmOper;
    TLabel* Label2;
    TMaskEdit* edtSenha;
    TADOIBQuery* qryOperador;
    TDataSource* dtsOperador;

    TConfOperPlano plano; // set by CriaConfOper before the dialog shows

    // The confirmation: true once a good password was confirmed.
    bool Confirmacao() const { return confirmacao_; }

    void FormCreate(TComponent* sender) override;
    void FormClose(TComponent* sender, TCloseAction& action) override;
    void sbtConfirmaClick(TComponent* sender) override;
    void sbtCancelClick(TComponent* sender) override;
    void medCdOperadorChange(TComponent* sender);
    void medCdOperadorExit(TComponent* sender);
    void btpPesqOperBeforePesq(TComponent* sender);
    void btpPesqOperAfterPesq(TComponent* sender);

    // Checks the operator code: an empty one is an error only when `required`; a code not of
    // the group is an error; either way the field takes the focus back and the action aborts.
    void Vd_Operador(bool required);

private:
    // Opens qryOperador: every member of the group ("T"), or the one operator `code`.
    void AbreOperador(const std::string& all, const std::string& code);
    bool confirmacao_ = false;
};

// The unit's state: the dialog (while it exists), whether it exists, and the group it checks.
extern ATE_PACKAGE_API TfrmConfOper* frmConfOper;
extern ATE_PACKAGE_API bool boIdCriado;
extern ATE_PACKAGE_API std::string stGrupOper;

// Shows the dialog modally for the group's members and the plan; returns its confirmation once
// it closes (also readable on frmConfOper until the running action ends).
ATE_PACKAGE_API bool CriaConfOper(const std::string& group, const TConfOperPlano& plano);
