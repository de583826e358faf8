/*
 * Turns message keys into texts and dialogs. Each lookup goes through Source(), which picks the
 * catalog at that moment, so changing the catalog affects the next message at once. The dialog
 * methods return whatever answer Dialogs() gives.
 */
#include "module/host/messages.h"

#include "platform/data/exceptions.h"

TMessages::TMessages(TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}

void TMessages::SetCatalog(std::string name) {
    // The component's own text stays parsed in own_ but is no longer read once the flag is
    // cleared.
    catalogName_ = std::move(name);
    hasOwn_ = false;
}

void TMessages::LoadFromText(const std::string& text) {
    // The flag is set only after parsing, so a text that raises leaves the previous source in use.
    own_ = TCatalog::Parse(Name(), text);
    hasOwn_ = true;
}

const TCatalog& TMessages::Source() const {
    if (hasOwn_)
        return own_;
    if (catalogName_.empty())
        throw Exception("The message component '" + Name() + "' has no catalog");
    return EmbeddedCatalog(catalogName_);
}

bool TMessages::Has(const std::string& key) const {
    return Source().Find(key) != nullptr;
}

std::string TMessages::Msg(const std::string& key) const {
    const TCatalog& catalog = Source();
    const std::string* text = catalog.Find(key);
    return text ? *text : std::string();
}

std::string TMessages::MsgFmt(const std::string& key,
                              const std::vector<std::string>& values) const {
    return FormatMsg(Msg(key), values);
}

int TMessages::ShowMsg(const std::string& key, TMsgDlgType kind, TMsgDlgButtons buttons,
                       int helpContext) const {
    return Dialogs().Message(StandardMessage(kind, Msg(key), buttons, helpContext));
}

int TMessages::ShowMsgAlert(const std::string& key, TMsgDlgType kind,
                            const std::vector<std::string>& buttonKeys, int helpContext) const {
    TDialogMessage message;
    message.kind = kind;
    message.text = Msg(key);
    message.helpContext = helpContext;
    for (std::size_t i = 0; i < buttonKeys.size(); ++i) {
        message.captions.push_back(Msg(buttonKeys[i]));
        // Captions and answers run in parallel: the third key gets answer idFirstButton + 2, which
        // is 12.
        message.answers.push_back(idFirstButton + static_cast<int>(i));
    }
    return Dialogs().Message(message);
}
