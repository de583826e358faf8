/*
 * Holds the common part of the report screens: a toolbar, a list of report names and one path that
 * all four commands take. Each click reaches Run with a command word, which checks the selection
 * and then takes one of two routes. Without a store the screen's parameters go straight to the
 * report dialog; with one, RunDefinition loads the definition, runs its query and passes the rows
 * along. On both routes the virtual rpddPadraoBeforeGetQueryParams is where a derived screen
 * supplies its values. The report code is read from a label's caption at each use, so it must be
 * set before UseReportDefinitions or any command.
 */
#include "module/host/frm_dados_ger_rel.h"

#include <algorithm>

#include "module/host/busy.h"
#include "module/host/dialogs.h"
#include "module/host/login.h"
#include "module/host/query/adoibquery.h"
#include "platform/data/clock.h"
#include "platform/data/data_packet.h"

bool TReportParams::Declares(const std::string& name) const {
    return std::any_of(declared_.begin(), declared_.end(),
                       [&](const std::string& d) { return SameText(d, name); });
}

void TReportParams::Set(const std::string& name, const Variant& value) {
    // A screen may offer every value it has; those the report did not declare are dropped without
    // an error. The stored key keeps the caller's spelling, not the declared one.
    if (Declares(name))
        values_[name] = value;
}

TfrmDadosGerRel::TfrmDadosGerRel(TComponent* owner, std::string name)
    : TForm(owner, std::move(name)) {
    msgPadrao = &Make<TMessages>("msgPadrao");
    msgMensagensPadroes = &Make<TMessages>("msgMensagensPadroes");
    msgMensagensPadroes->SetCatalog("MensagensPadroes");
    panBotoes = &Make<TPanel>("panBotoes");
    panBotoes->SetParent(this);
    panBotoes->SetAlign(TAlign::alTop);
    // The buttons are parented to panBotoes, so the panel has to exist before the first call.
    auto button = [this](const char* name, const char* hint) {
        TButtonFlat* b = &Make<TButtonFlat>(name);
        b->SetParent(panBotoes);
        b->SetHint(hint);
        b->SetShowHint(true);
        return b;
    };
    sbtPrint = button("sbtPrint", "Imprimir");
    sbtPreview = button("sbtPreview", "Visualizar");
    sbtSalvarComo = button("sbtSalvarComo", "Salvar como");
    sbtReportEdit = button("sbtReportEdit", "Editar relatório");
    sbtFechar = button("sbtFechar", "Fechar");
    lblTela = &Make<TLabel>("lblTela");
    lblTela->SetParent(panBotoes);
    lblRelatorio = &Make<TLabel>("lblRelatorio");
    lblRelatorio->SetParent(panBotoes);
    cbbRelatorios = &Make<TComboBox>("cbbRelatorios");
    cbbRelatorios->SetParent(this);
    cbbRelatorios->SetStyle(TComboStyle::csDropDownList);

    // The lambdas call virtual methods, so a step overridden in a derived screen runs without
    // wiring the event again.
    sbtPrint->OnClick = [this](TComponent* s) { sbtPrintClick(s); };
    sbtPreview->OnClick = [this](TComponent* s) { sbtPreviewClick(s); };
    sbtSalvarComo->OnClick = [this](TComponent* s) { sbtSalvarComoClick(s); };
    sbtReportEdit->OnClick = [this](TComponent* s) { sbtReportEditClick(s); };
    sbtFechar->OnClick = [this](TComponent*) { Close(); };
    OnCreate = [this](TComponent* s) { FormCreate(s); };
    OnActivate = [this](TComponent* s) { FormActivate(s); };
    OnClose = [this](TComponent* s, TCloseAction& a) { FormClose(s, a); };
}

void TfrmDadosGerRel::AddReport(const std::string& name, std::vector<std::string> parameters) {
    parameters_[name] = std::move(parameters);
    cbbRelatorios->Items().Add(name);
    // Only the first report added finds no selection and becomes the default; later ones leave the
    // user's choice alone.
    if (cbbRelatorios->ItemIndex() < 0)
        cbbRelatorios->SetItemIndex(0);
}

void TfrmDadosGerRel::UseReportDefinitions(std::filesystem::path folder, const std::string& name) {
    store_ = std::make_unique<TReportStore>(std::move(folder));
    std::string title = name;
    try {
        title = store_->Load(ReportCode()).title;
    } catch (const EReportError&) {
        // Missing or unreadable: the commands say so when they are used.
    }
    AddReport(title, {});
}

void TfrmDadosGerRel::RunDefinition(const std::string& command, const std::string& name) {
    TReportDefinition definition;
    try {
        // The definition is read afresh for each command, so a design saved by the edit step takes
        // effect at the next one.
        definition = store_->Load(ReportCode());
    } catch (const EReportNotFound& missing) {
        MensErro(msgPadrao->MsgFmt("Arq_Rel_Err", {missing.Code(), missing.Folder()}));
    }
    TADOIBQuery query(nullptr, "qryRelatorio");
    query.SQL.Add(definition.sql);
    // The SQL must already be in the query here, because its parameter names decide which values
    // the screen may set.
    TReportParams parameters(query.ParamNames());
    rpddPadraoBeforeGetQueryParams(parameters);
    for (const auto& [parameter, value] : parameters.Values())
        query.ParamByName(parameter).SetValue(value);

    TReportRequest request;
    request.command = command;
    request.reportCode = ReportCode();
    request.reportName = name;
    request.parameters = parameters.Values();
    request.hasDefinition = true;
    {
        ActiveShowAvi(this, 1);
        // The destructor ends the busy display when the block is left, even if opening the query
        // throws, and before any report dialog is shown.
        struct Hide {
            ~Hide() { DeactiveShowAvi(); }
        } hide;
        query.Open();
        request.rows = query.Data().AsPacket();
    }
    // The report sees the query parameters plus two general values. NOW and OPERADOR are written
    // last, so they win over parameters of the same name; request.parameters stays as it was.
    request.values = request.parameters;
    request.values["NOW"] = Variant::FromDateTime(Now());
    request.values["OPERADOR"] = Operador();
    if (command != "edit") {
        request.definition = std::move(definition);
        Dialogs().RunReport(request);
        return;
    }
    // Copied here, not moved as above, because the designer also receives the local definition and
    // that one is saved afterwards.
    request.definition = definition;
    if (Dialogs().DesignReport(request, definition)) {
        // The screen's code is put back before saving, so the next Load with ReportCode() finds
        // this definition.
        definition.code = ReportCode();
        store_->Save(definition);
        // The list shows the title, so a renamed report needs its entry replaced at the same
        // index, and its parameter list stored under the new name as well.
        if (cbbRelatorios->ItemIndex() >= 0 && definition.title != name) {
            int index = cbbRelatorios->ItemIndex();
            parameters_[definition.title] = parameters_[name];
            cbbRelatorios->Items().SetStrings(index, definition.title);
            cbbRelatorios->SetItemIndex(index);
        }
    }
}

void TfrmDadosGerRel::FormCreate(TComponent*) {}

void TfrmDadosGerRel::FormActivate(TComponent*) {}

void TfrmDadosGerRel::FormClose(TComponent*, TCloseAction& action) {
    action = TCloseAction::caFree;
}

void TfrmDadosGerRel::Run(const std::string& command) {
    // An empty list is tested first, since it would also have no selection and deserves its own
    // message.
    if (cbbRelatorios->Items().Empty())
        MensErro(msgMensagensPadroes->Msg("Rel_Vazio"));
    if (cbbRelatorios->ItemIndex() < 0) {
        if (cbbRelatorios->CanFocus())
            cbbRelatorios->SetFocus();
        MensErro(msgMensagensPadroes->Msg("Rel_Selecione"));
    }
    std::string name = cbbRelatorios->Text();
    if (store_) {
        RunDefinition(command, name);
        return;
    }
    // A name with no parameter list yields an empty one here, so every Set call would be ignored.
    TReportParams parameters(parameters_[name]);
    rpddPadraoBeforeGetQueryParams(parameters);
    TReportRequest request;
    request.command = command;
    request.reportCode = ReportCode();
    request.reportName = name;
    request.parameters = parameters.Values();
    Dialogs().RunReport(request);
}

void TfrmDadosGerRel::sbtPrintClick(TComponent*) {
    Run("print");
}
void TfrmDadosGerRel::sbtPreviewClick(TComponent*) {
    Run("preview");
}
void TfrmDadosGerRel::sbtSalvarComoClick(TComponent*) {
    Run("saveas");
}
void TfrmDadosGerRel::sbtReportEditClick(TComponent*) {
    Run("edit");
}
void TfrmDadosGerRel::rpddPadraoBeforeGetQueryParams(TReportParams&) {}
