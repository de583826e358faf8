/*
 * Gives routine dialogs a shared frame of two buttons, catalogs and keyboard handling. Key presses
 * reach the form first and are turned into button clicks or focus moves, so keyboard and mouse end
 * in the same virtual steps. Confirm and cancel then close the form, with a modal result if it was
 * shown modally.
 */
#include "module/host/frm_roti_geral.h"

#include "module/host/dialogs.h"

TfrmRotiGeral::TfrmRotiGeral(TComponent* owner, std::string name) : TForm(owner, std::move(name)) {
    // Without the preview, the focused control would receive the keys and FormKeyDown and
    // FormKeyPress would not see them first.
    SetKeyPreview(true);
    panBotoes = &Make<TPanel>("panBotoes");
    panBotoes->SetParent(this);
    panBotoes->SetAlign(TAlign::alTop);
    msgPadrao = &Make<TMessages>("msgPadrao");
    msgMensagensPadroes = &Make<TMessages>("msgMensagensPadroes");
    msgMensagensPadroes->SetCatalog("MensagensPadroes");
    sbtConfirma = &Make<TButtonFlat>("sbtConfirma");
    sbtConfirma->SetParent(panBotoes);
    sbtConfirma->SetHint(msgMensagensPadroes->Msg("Confirmar"));
    sbtCancel = &Make<TButtonFlat>("sbtCancel");
    sbtCancel->SetParent(panBotoes);
    sbtCancel->SetHint(msgMensagensPadroes->Msg("Cancelar"));
    lblTela = &Make<TLabel>("lblTela");
    lblTela->SetParent(panBotoes);

    OnCreate = [this](TComponent* s) { FormCreate(s); };
    OnActivate = [this](TComponent* s) { FormActivate(s); };
    OnClose = [this](TComponent* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TComponent* s, int& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnKeyPress = [this](TComponent* s, char32_t& k) { FormKeyPress(s, k); };
    OnHelp = [this](TComponent*) { Dialogs().ShowHelp(HelpFile(), HelpContext()); }; // F1
    sbtConfirma->OnClick = [this](TComponent* s) { sbtConfirmaClick(s); };
    sbtCancel->OnClick = [this](TComponent* s) { sbtCancelClick(s); };
}

void TfrmRotiGeral::FormCreate(TComponent*) {}

void TfrmRotiGeral::FormActivate(TComponent*) {}

void TfrmRotiGeral::FormClose(TComponent*, TCloseAction& action) {
    action = TCloseAction::caFree;
}

void TfrmRotiGeral::FormKeyDown(TComponent*, int& key, TShiftState shift) {
    // The shift state must match exactly, so Ctrl+Shift+Enter does not confirm.
    if (key == VK_RETURN && shift == ssCtrl) {
        key = 0;
        // A screen that disables the button thereby blocks its shortcut too; the key is consumed
        // either way.
        if (sbtConfirma->IsEnabled())
            sbtConfirma->Click();
    } else if (key == VK_ESCAPE && shift == ssNone) {
        key = 0;
        if (sbtCancel->IsEnabled())
            sbtCancel->Click();
    }
}

void TfrmRotiGeral::FormKeyPress(TComponent*, char32_t& key) {
    if (key == 13) {
        // Clearing the key keeps the focused control from handling Enter as well.
        key = 0;
        SelectNext(ActiveControl(), true);
    }
}

void TfrmRotiGeral::sbtConfirmaClick(TComponent*) {
    if (Modal())
        SetModalResult(mrOk); // the modal form closes when this action ends
    else
        Close();
}

void TfrmRotiGeral::sbtCancelClick(TComponent*) {
    // A form shown non-modally has no caller waiting for a result, so it is simply closed.
    if (Modal())
        SetModalResult(mrCancel);
    else
        Close();
}
