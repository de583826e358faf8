#include "module/host/dialogs.h"

#include "module/host/catalog.h"
#include "platform/data/exceptions.h"
#include "platform/ui/ui_errors.h"

namespace {
// Until the program installs its dialogs there is nobody to ask: a dialog is refused, a busy
// signal has nothing to show on.
class TNoDialogs : public THostDialogs {
public:
    // No return value is needed here or in the list methods, because Refuse always throws.
    int Message(const TDialogMessage& message) override {
        Refuse("the message '" + message.text + "'");
    }
    bool PickRow(const TListRequest& request) override {
        Refuse("the list '" + request.heading + "'");
    }
    bool PickRows(const TListRequest& request, std::vector<std::string>&) override {
        Refuse("the list '" + request.heading + "'");
    }
    void BusyChanged(bool, int) override {}
    void ShowHelp(const std::string& file, int) override { Refuse("the help file " + file); }
    void RunReport(const TReportRequest& request) override {
        Refuse("the report " + request.reportCode);
    }

private:
    [[noreturn]] static void Refuse(const std::string& what) {
        throw EInvalidOperation("No dialogs are installed in this program, so " + what +
                                " cannot be shown (the program installs them with SetDialogs)");
    }
};

// The dialog implementation of the process (the design's one dialog interface).
std::unique_ptr<THostDialogs>& Current() {
    // Starts with the refusing object, and SetDialogs replaces null by a new one, so Dialogs() can
    // dereference it without a check.
    static std::unique_ptr<THostDialogs> current = std::make_unique<TNoDialogs>();
    return current;
}

// The catalog's presence is tested first because EmbeddedCatalog raises for an unknown name. A
// catalog that lacks the key also leads to the fallback.
std::string StandardCaption(const char* key, const char* fallback) {
    if (!HasEmbeddedCatalog("MensagensPadroes"))
        return fallback;
    const std::string* text = EmbeddedCatalog("MensagensPadroes").Find(key);
    return text ? *text : fallback;
}

// Splits at the first bar: "Companhia(s)|Nada" gives the heading "Companhia(s)" and the empty-list
// text "Nada". Without a bar the whole title is the heading and the other text stays empty.
void SplitTitle(const std::string& title, TListRequest& request) {
    std::size_t bar = title.find('|');
    request.heading = title.substr(0, bar);
    request.emptyText = bar == std::string::npos ? std::string() : title.substr(bar + 1);
}
} // namespace

const char* MsgDlgTypeName(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return "warning";
    case TMsgDlgType::mtError:
        return "error";
    case TMsgDlgType::mtInformation:
        return "information";
    case TMsgDlgType::mtConfirmation:
        return "confirmation";
    case TMsgDlgType::mtCustom:
        return "custom";
    }
    return "custom";
}

THostDialogs& Dialogs() {
    return *Current();
}

// The previous object is destroyed here, so a reference obtained from Dialogs() must not be kept
// across this call.
void SetDialogs(std::unique_ptr<THostDialogs> dialogs) {
    Current() = dialogs ? std::move(dialogs) : std::make_unique<TNoDialogs>();
}

// Captions and answers are appended in pairs, so the same index in both lists means the same
// button. The table fixes the order from left to right, whatever order the flags were combined in:
// mbYesNo is 3, matches the first two rows and gives "Sim" and "Não" with the answers 6 and 7,
// unless the catalog has other captions.
TDialogMessage StandardMessage(TMsgDlgType kind, const std::string& text, TMsgDlgButtons buttons,
                               int helpContext) {
    TDialogMessage message;
    message.kind = kind;
    message.text = text;
    message.helpContext = helpContext;
    // Without this a call with no buttons would produce a message that offers no answer.
    if (buttons == 0)
        buttons = mbOK;
    struct Standard {
        TMsgDlgButtons flag;
        const char* key;
        const char* fallback;
        int answer;
    } const standard[] = {{mbYes, "btnSim", "Sim", idYes},
                          {mbNo, "btnNao", "Não", idNo},
                          {mbOK, "btnOK", "OK", idOK},
                          {mbCancel, "btnCancelar", "Cancelar", idCancel}};
    for (const Standard& s : standard) {
        if (!(buttons & s.flag))
            continue;
        message.captions.push_back(StandardCaption(s.key, s.fallback));
        message.answers.push_back(s.answer);
    }
    return message;
}

// The exception is thrown only once Message has returned, so the person has answered before the
// action unwinds.
void MensErro(const std::string& text) {
    MostraErro(text);
    throw EAbort();
}

void MostraErro(const std::string& text) {
    Dialogs().Message(StandardMessage(TMsgDlgType::mtError, text, mbOK));
}

bool Pesquisar(TDataSource& source, const std::string& title, bool option1, bool option2) {
    TListRequest request;
    request.source = &source;
    SplitTitle(title, request);
    request.option1 = option1;
    request.option2 = option2;
    return Dialogs().PickRow(request);
}

// On cancel chosen keeps its old content. A confirmed list without rows returns true with chosen
// empty, so callers have to tell the two apart by the result.
bool PesquisaLista(TDataSource& source, const std::string& keyField, const std::string& title,
                   std::string& chosen) {
    TListRequest request;
    request.source = &source;
    SplitTitle(title, request);
    request.multiple = true;
    request.keyField = keyField;
    std::vector<std::string> keys;
    if (!Dialogs().PickRows(request, keys))
        return false;
    chosen.clear();
    // The comma goes before each key once chosen has content: "0001" comes first, then ",0003" is
    // added.
    for (const std::string& key : keys)
        chosen += (chosen.empty() ? "" : ",") + key;
    return true;
}
