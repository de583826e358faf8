// The screen's commands: which of them may be used (the one rule, module/command_rule.h) and the
// screen's own versions of the base screen's include, alter, delete, confirm and verify steps.
#include "module/command_rule.h"
#include "module/frm_altera_plano.h"
#include "module/host/helpers.h"
#include "module/host/login.h"
#include "platform/data/field.h"
#include "platform/data/text.h"
#include "platform/ui/dbgrid.h"

namespace {
// A null or closed set counts as having no rows, so callers may read fields once this is true.
bool HasRows(const TClientDataSet* cds) {
    return cds && cds->Active() && !cds->IsEmpty();
}
} // namespace

void TfrmAlteraPlano::HabilitaComandos() {
    // Data events can arrive while the screen is still being built; they are ignored until
    // LigaRegraComandos sets the flag.
    if (!comandosProntos_)
        return;
    // Must come first: the menu entries' enabled state is read below as the base screen's answer
    // and then overwritten with the final one. Without this step a command switched off last time
    // would be read as off and never come back.
    BaseStateChange();
    TCommandInputs in;
    in.page = pgcPadrao->ActivePageIndex();
    in.state = dtsPadrao->State();
    in.rows = HasRows(dtsPadrao->DataSet());
    in.forecastRows = HasRows(cdsPrevisaoPax);
    // Compares with the same catalogue text that a new forecast row receives, so an inserted class
    // counts as normal.
    in.forecastNormal =
        in.forecastRows &&
        Trim(cdsPrevisaoPax->FieldByName("STSERVICO").AsString()) == msgPadrao->Msg("Norm");
    in.servicePending =
        HasRows(cdsServPlano) && Trim(cdsServPlano->FieldByName("IDSITSERSP").AsString()) == "1";
    in.segments = cbbTrecho->Items().Count() > 0;
    in.flightRow = HasRows(cdsPlanoVoo);
    // All three sets are asked, not just the shown page's, so an edit pending on another page
    // still locks the header.
    in.planEditing = cdsPrevisaoPax->Editing() || cdsServPlano->Editing() || cdsPlanoVoo->Editing();
    in.branchFixed = ModuFili();
    in.baseInclude = mnuIncluir->Enabled();
    in.baseAlter = mnuAlterar->Enabled();
    in.baseDelete = mnuExcluir->Enabled();
    in.baseLocate = mnuLocalizar->Enabled();
    in.baseVerify = mnuVerificar->Enabled();
    const TCommandState out = DecideCommands(in);

    tshPadrao->SetEnabled(out.pagePrevPax);
    tshServico->SetEnabled(out.pageServico);
    tshTrocaPref->SetEnabled(out.pageTrocaPref);
    mnuPrevPax->SetEnabled(out.itemPrevPax);
    mnuServico->SetEnabled(out.itemServico);
    mnuTrocaPref->SetEnabled(out.itemTrocaPref);
    SetCommandEnabled(mnuIncluir, out.include);
    SetCommandEnabled(mnuAlterar, out.alter);
    SetCommandEnabled(mnuExcluir, out.remove);
    SetCommandEnabled(mnuLocalizar, out.locate);
    SetCommandEnabled(mnuVerificar, out.verify);
    SetCommandEnabled(mnuCancelClass, out.cancelClass);
    SetCommandEnabled(mnuCancelServ, out.cancelServ);
    SetCommandEnabled(mnuExcluiVoo, out.deleteFlight);
    SetCommandEnabled(mnuRegerarPlanodeVoo, out.regenerate);
    TravaCabecalho(out.header, out.branch);
}

// Wraps each source's handler instead of replacing it: the page's own handler runs first, then the
// rule. It is meant to run once, after the rooms are built, since a second call would wrap the
// wrappers.
void TfrmAlteraPlano::LigaRegraComandos() {
    for (TDataSource* dts : {dtsPrevPax, dtsServPlano, dtsPlanoVoo}) {
        dts->OnDataChange = [this, page = dts->OnDataChange](TDataSource& s, TField* f) {
            if (page)
                page(s, f);
            // A null field means the row as a whole changed; a change to one field does not run
            // the rule again.
            if (!f)
                HabilitaComandos();
        };
    }
    // Set before the call below, which would otherwise return at once.
    comandosProntos_ = true;
    HabilitaComandos();
}

void TfrmAlteraPlano::dtsPadraoStateChange(TDataSource&) {
    HabilitaComandos();
}

void TfrmAlteraPlano::dtsPadraoDataChange(TDataSource& source, TField* field) {
    TfrmPadraoGrid::dtsPadraoDataChange(source, field);
    if (!field)
        HabilitaComandos();
}

void TfrmAlteraPlano::sbtAlterarClick(TComponent* sender) {
    TfrmPadraoGrid::sbtAlterarClick(sender);
    if (pgcPadrao->ActivePage() == tshPadrao && cdsPrevisaoPax->Active())
        dbgPadrao->SetSelectedField(&cdsPrevisaoPax->FieldByName("QTTOTPAXAT"));
    else if (pgcPadrao->ActivePage() == tshTrocaPref && edtSgEquip->CanFocus())
        edtSgEquip->SetFocus();
}

// The base screen's delete step is not called; each page's own method does the whole deletion.
void TfrmAlteraPlano::sbtExcluirClick(TComponent*) {
    if (pgcPadrao->ActivePage() == tshPadrao)
        ExcluiPrevPax();
    else if (pgcPadrao->ActivePage() == tshServico)
        ExcluiServico();
}

void TfrmAlteraPlano::sbtIncluirClick(TComponent* sender) {
    TfrmPadraoGrid::sbtIncluirClick(sender);
    if (pgcPadrao->ActivePage() == tshServico && cdsServPlano->Active()) {
        dbgServPlanoLog->SetSelectedField(&cdsServPlano->FieldByName("CDARVSERV"));
        // Giving the focus to a control that cannot take it raises an error, hence the question
        // first.
        if (dbgServPlanoLog->CanFocus())
            dbgServPlanoLog->SetFocus();
        TestaTabPrecoSe();
        ValidaServFat();
    }
    TfrmPadraoGrid::sbtIncluirClick(sender);
}

// The handler is moved into a local guard whose destructor puts it back, also when the base step
// leaves by an exception, so confirming cannot leave the code field without it.
void TfrmAlteraPlano::sbtConfirmarClick(TComponent* sender) {
    TField& code = cdsServPlano->FieldByName("CDSERVICO");
    struct TDetached {
        TField& field;
        TField::ChangeEvent kept;
        ~TDetached() { field.OnChange = std::move(kept); }
    } detached{code, std::move(code.OnChange)};
    // A moved-from handler is not guaranteed to be empty, so it is cleared explicitly.
    code.OnChange = nullptr;
    TfrmPadraoGrid::sbtConfirmarClick(sender);
}

void TfrmAlteraPlano::sbtVerificarClick(TComponent* sender) {
    RecarregaPaginaAtiva(sender);
}
