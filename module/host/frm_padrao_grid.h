#pragma once
// TfrmPadraoGrid: the base of the suite's maintenance screens. Its commands act on the set of
// its data source dtsPadrao; each is a maintenance menu entry with a toolbar button of the
// same name (mnuIncluir/sbtIncluir ...), sharing one step:
//
//   include  - appends a row (a row already being inserted stays, unposted)
//   alter    - puts the current row into edit
//   delete   - asks the standard question "Excl" and deletes the current row on Yes
//   locate   - the search list over the set, to go to a row
//   confirm  - posts the pending row
//   cancel   - cancels the pending row
//   verify   - shows the set's rows again (screens replace it with a reload)
//
// Their availability follows dtsPadrao: browsing enables include and verify, and alter,
// delete and locate when there are rows; editing enables only confirm and cancel. The state
// step runs on every state change and every new current row, before the screen's own state
// handling, which may then switch commands off. Also: the record navigator panel
// (panNavigator), the operation and maintenance menus (mnuOperacao, mnuManutencao), print,
// help and close buttons, the page control pgcPadrao with the grid dbgPadrao on tshPadrao,
// the catalogs and the screen-code label.
#include <map>

#include "module/host/messages.h"
#include "module/host/search_button.h"
#include "platform/data/datasource.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/menus.h"
#include "platform/ui/pages.h"
#include "platform/ui/panels.h"

class TfrmPadraoGrid : public TForm {
public:
    TfrmPadraoGrid(TComponent* owner, std::string name);

    std::string ScreenCode() const { return lblTela->Caption(); }
    void SetScreenCode(std::string code) { lblTela->SetCaption(std::move(code)); }
    // Enable a command: its menu entry and its toolbar button together.
    void SetCommandEnabled(TMenuItem* entry, bool enabled);
    TSpeedButton* ButtonOf(TMenuItem* entry) const;
    // A toolbar button of the screen's own, after the command buttons and the ones added before
    // it and ahead of print, help and close; the toolbar is laid out again. With `entry` the
    // button does what the entry does (whatever handler the entry carries when clicked) and
    // SetCommandEnabled switches both; the button starts as the entry is.
    TButtonFlat* AddToolButton(const std::string& name, const std::string& hint,
                               TMenuItem* entry = nullptr);
    // The right edge of the toolbar's last control (the screen-code label).
    int ToolbarEnd() const;

    TDataSource* dtsPadrao;
    TMessages* msgPadrao;
    TMessages* msgMensagensPadroes;
    TMainMenu* mnuPrincipal;
    TMenuItem *mnuOperacao, *mnuManutencao;
    TMenuItem *mnuIncluir, *mnuAlterar, *mnuExcluir, *mnuLocalizar, *mnuConfirmar, *mnuCancelar,
        *mnuVerificar, *mnuImprimir, *mnuFechar;
    TPanel* panMenu;
    TButtonFlat *sbtIncluir, *sbtAlterar, *sbtExcluir, *sbtLocalizar, *sbtConfirmar, *sbtCancelar,
        *sbtVerificar, *sbtImprimir, *sbtAjuda, *sbtFechar;
    TPanel* panNavigator;
    TButtonFlat *sbtPrimeiro, *sbtAnterior, *sbtProximo, *sbtUltimo;
    TLabel* lblTela;
    TPageControl* pgcPadrao;
    TTabSheet* tshPadrao;
    TDBGrid* dbgPadrao;

    // The steps.
    virtual void FormCreate(TComponent* sender);
    virtual void FormActivate(TComponent* sender);
    virtual void FormClose(TComponent* sender, TCloseAction& action); // releases the form
    virtual void dtsPadraoStateChange(TDataSource& source);
    // A new current row (or rows): the commands that depend on rows follow.
    virtual void dtsPadraoDataChange(TDataSource& source, TField* field);
    virtual void sbtIncluirClick(TComponent* sender);
    virtual void sbtAlterarClick(TComponent* sender);
    virtual void sbtExcluirClick(TComponent* sender);
    virtual void sbtLocalizarClick(TComponent* sender);
    virtual void sbtConfirmarClick(TComponent* sender);
    virtual void sbtCancelarClick(TComponent* sender);
    virtual void sbtVerificarClick(TComponent* sender);
    virtual void sbtImprimirClick(TComponent* sender);
    virtual void sbtAjudaClick(TComponent* sender);
    virtual void sbtFecharClick(TComponent* sender);
    // Enter in the grid while its set is edited moves to the next column.
    virtual void dbgPadraoKeyPress(TComponent* sender, char32_t& key);

protected:
    // The base's availability of its commands from dtsPadrao's state (above).
    void BaseStateChange();

private:
    TMenuItem* AddEntry(TMenuItem* menu, const std::string& name, const std::string& captionKey);
    TButtonFlat* AddButton(TWinControl* parent, const std::string& name,
                           const std::string& hintKey);
    void Pair(TMenuItem* entry, TButtonFlat* button, TNotifyEvent step);
    // The buttons side by side in their order, the screen-code label after them.
    void LayoutToolbar();
    TClientDataSet* Set() const;
    std::map<TMenuItem*, TSpeedButton*> buttons_;
};
