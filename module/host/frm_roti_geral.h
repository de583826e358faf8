#pragma once
// TfrmRotiGeral: the base of the suite's routine dialogs. It supplies the confirm and cancel
// buttons (sbtConfirma, sbtCancel), the screen's catalog (msgPadrao) and the standard one
// (msgMensagensPadroes), the screen-code label (lblTela) and the create, cancel and close
// steps. Derived screens override the steps and call the base step where they want it.
//
// Keys (the form previews them): Enter moves to the next field, Ctrl+Enter confirms, Esc
// cancels.
#include "module/host/messages.h"
#include "module/host/search_button.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/panels.h"

class TfrmRotiGeral : public TForm {
public:
    TfrmRotiGeral(TComponent* owner, std::string name);

    std::string ScreenCode() const { return lblTela->Caption(); }
    void SetScreenCode(std::string code) { lblTela->SetCaption(std::move(code)); }

    TPanel* panBotoes;
    TButtonFlat* sbtConfirma;
    TButtonFlat* sbtCancel;
    TLabel* lblTela;
    TMessages* msgPadrao;
    TMessages* msgMensagensPadroes;

    // The steps.
    virtual void FormCreate(TComponent* sender);
    virtual void FormActivate(TComponent* sender);
    virtual void FormClose(TComponent* sender, TCloseAction& action); // releases the form
    virtual void FormKeyDown(TComponent* sender, int& key, TShiftState shift);
    virtual void FormKeyPress(TComponent* sender, char32_t& key);
    virtual void sbtConfirmaClick(TComponent* sender); // closes with mrOk
    virtual void sbtCancelClick(TComponent* sender);   // closes with mrCancel
};
