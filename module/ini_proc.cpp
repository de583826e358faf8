#include "module/ini_proc.h"

#include "module/display_rule.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "platform/data/exceptions.h"
#include "platform/data/text.h"
#include "platform/ui/application.h"

namespace {
// The hourglass for the length of a scope; the cursor it found comes back on every way out.
class THourGlass {
public:
    THourGlass() : previous_(Screen->Cursor()) { Screen->SetCursor(TCursor::crHourGlass); }
    ~THourGlass() { Screen->SetCursor(previous_); }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    TCursor previous_;
};

// An integer reference is only taken as a form when it is one of the application's forms.
TForm* FormOfReference(const Variant& reference) {
    const std::int64_t address = reference.AsInteger();
    if (address == 0)
        return nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (reinterpret_cast<std::intptr_t>(Screen->Forms(i)) == address)
            return Screen->Forms(i);
    throw Exception("IniProc: the originating form given (" + std::to_string(address) +
                    ") is not a form of this application");
}
} // namespace

extern "C" void IniProc(const Variant& Param) {
    if (Param.IsNull()) {
        CriaAlteraPlano({}, nullptr);
        return;
    }
    TForm* origin = FormOfReference(Param[1]);
    const std::string context = Param[0].AsString();
    CriaAlteraPlano(context, origin);
}

void CriaAlteraPlano(const std::string& context, TForm* origin) {
    THourGlass hourGlass;
    StLocalCriacao = UpperAscii(context);
    if (origin)
        frmOrig = origin;
    if (!boStCriado) {
        TComponent* owner = Application->MainForm();
        frmAlteraPlano = &CreateForm<TfrmAlteraPlano>(owner);
        boStCriado = true;
    }
    frmAlteraPlano->Show();
    ApplyDisplayRule(*frmAlteraPlano);
}
