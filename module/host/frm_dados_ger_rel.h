#pragma once
// TfrmDadosGerRel: the base of the report screens. It lists the report names of its report
// code (cbbRelatorios) and runs the chosen one with the print, preview, save-as and edit
// commands. Each command step checks that a report is chosen, asks the screen for the values
// of the query parameters the report declares (rpddPadraoBeforeGetQueryParams) and hands the
// request to the host's report runner (dialogs.h).
//
// A screen whose reports are kept as definitions (UseReportDefinitions) gets the kit's steps:
// each command loads the definition of the screen's report code (Arq_Rel_Err of the screen's
// catalog when the file is missing), asks for the parameters its query declares, runs the query
// read-only and hands definition and rows over; the edit step opens the designer and writes
// the saved definition back, so the next command uses it.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "module/host/messages.h"
#include "module/host/report/report_store.h"
#include "module/host/search_button.h"
#include "platform/data/variant.h"
#include "platform/ui/combobox.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/panels.h"

// The query parameters of a report: only those the report declares can be given.
class TReportParams {
public:
    explicit TReportParams(std::vector<std::string> declared) : declared_(std::move(declared)) {}
    bool Declares(const std::string& name) const;
    void Set(const std::string& name, const Variant& value); // ignored when not declared
    const std::map<std::string, Variant>& Values() const { return values_; }

private:
    std::vector<std::string> declared_;
    std::map<std::string, Variant> values_;
};

class TfrmDadosGerRel : public TForm {
public:
    TfrmDadosGerRel(TComponent* owner, std::string name);

    std::string ScreenCode() const { return lblTela->Caption(); }
    void SetScreenCode(std::string code) { lblTela->SetCaption(std::move(code)); }
    std::string ReportCode() const { return lblRelatorio->Caption(); }
    void SetReportCode(std::string code) { lblRelatorio->SetCaption(std::move(code)); }
    // The reports of the code, and the query parameters each declares.
    void AddReport(const std::string& name, std::vector<std::string> parameters);
    // The screen's report is the definition of its report code in `folder`; the list shows its
    // title, or `name` while the definition cannot be read.
    void UseReportDefinitions(std::filesystem::path folder, const std::string& name);
    const TReportStore* ReportStore() const { return store_.get(); }

    TPanel* panBotoes;
    TComboBox* cbbRelatorios;
    TButtonFlat *sbtPrint, *sbtPreview, *sbtSalvarComo, *sbtReportEdit, *sbtFechar;
    TLabel *lblTela, *lblRelatorio;
    TMessages* msgPadrao;
    TMessages* msgMensagensPadroes;

    virtual void FormCreate(TComponent* sender);
    virtual void FormActivate(TComponent* sender);
    virtual void FormClose(TComponent* sender, TCloseAction& action); // releases the form
    virtual void sbtPrintClick(TComponent* sender);
    virtual void sbtPreviewClick(TComponent* sender);
    virtual void sbtSalvarComoClick(TComponent* sender);
    virtual void sbtReportEditClick(TComponent* sender);
    virtual void rpddPadraoBeforeGetQueryParams(TReportParams& parameters);

private:
    void Run(const std::string& command);
    void RunDefinition(const std::string& command, const std::string& name);
    std::unique_ptr<TReportStore> store_;
    std::map<std::string, std::vector<std::string>> parameters_;
};
