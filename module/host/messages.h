#pragma once
// TMessages: a screen's catalog as a component (msgPadrao). It reads an embedded catalog by
// name, or a catalog text given to it, and shows its texts through the host's dialogs.
#include <string>
#include <vector>

#include "module/host/catalog.h"
#include "module/host/dialogs.h"
#include "platform/data/component.h"

class TMessages : public TComponent {
public:
    TMessages(TComponent* owner, std::string name);

    // The embedded catalog to read ("msgPadrao", "MensagensPadroes").
    const std::string& Catalog() const { return catalogName_; }
    void SetCatalog(std::string name);
    // A catalog text of its own (key|text lines) instead of an embedded one.
    void LoadFromText(const std::string& text);

    bool Has(const std::string& key) const;
    // The whole text after the key's bar; an empty text when the catalog has no such key
    // (server errors may name keys the screen does not hold: they show as an empty message).
    std::string Msg(const std::string& key) const;
    std::string MsgFmt(const std::string& key, const std::vector<std::string>& values) const;

    // A message with standard buttons: answers 6 (Yes), 7 (No), 1 (OK), 2 (Cancel).
    int ShowMsg(const std::string& key, TMsgDlgType kind, TMsgDlgButtons buttons,
                int helpContext = 0) const;
    // A message whose buttons are captioned by catalog texts: answers 10 + the index pressed.
    int ShowMsgAlert(const std::string& key, TMsgDlgType kind,
                     const std::vector<std::string>& buttonKeys, int helpContext = 0) const;

private:
    const TCatalog& Source() const;
    std::string catalogName_;
    TCatalog own_;
    bool hasOwn_ = false;
};
