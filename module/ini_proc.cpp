#include "module/ini_proc.h"

#include "module/display_rule.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "platform/data/exceptions.h"
#include "platform/data/text.h"
#include "platform/ui/application.h"

namespace {
// The hourglass for the length of a scope; the normal cursor comes back on every way out.
class THourGlass {
public:
    THourGlass() { Screen->SetCursor(TCursor::crHourGlass); }
    ~THourGlass() { Screen->SetCursor(TCursor::crDefault); }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;
};

// The creation context lasts one opening: it is cleared on every way out.
class TContextoDaAbertura {
public:
    explicit TContextoDaAbertura(const std::string& context) {
        StLocalCriacao = UpperAscii(context);
    }
    ~TContextoDaAbertura() { StLocalCriacao.clear(); }
    TContextoDaAbertura(const TContextoDaAbertura&) = delete;
    TContextoDaAbertura& operator=(const TContextoDaAbertura&) = delete;
};

// An integer reference is only taken as a form when it is one of the application's forms.
TForm* FormOfReference(const Variant& reference) {
    const std::int64_t address = reference.AsInteger();
    if (address == 0)
        return nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (reinterpret_cast<std::intptr_t>(Screen->Forms(i)) == address)
            return Screen->Forms(i);
    throw Exception("A tela de origem indicada (" + std::to_string(address) +
                    ") não é uma tela aberta deste programa; a alteração do plano de vôo não "
                    "foi aberta.");
}
} // namespace

extern "C" void IniProc(const Variant& Param) {
    if (Param.IsNull()) {
        CriaAlteraPlano({}, nullptr);
        return;
    }
    std::int64_t reference = 0;
    std::string context;
    try {
        reference = Param[1].AsInteger();
        context = Param[0].AsString();
    } catch (const Exception&) {
        throw Exception("A alteração do plano de vôo foi chamada com um argumento inválido: "
                        "esperava nada ou o contexto e a tela de origem.");
    }
    CriaAlteraPlano(context, FormOfReference(Variant(static_cast<long long>(reference))));
}

void CriaAlteraPlano(const std::string& context, TForm* origin) {
    THourGlass hourGlass;
    TContextoDaAbertura opening(context);
    if (origin)
        frmOrig = origin;
    if (!boStCriado) {
        TComponent* owner = Application->MainForm();
        frmAlteraPlano = &CreateForm<TfrmAlteraPlano>(owner);
        boStCriado = true;
    }
    frmAlteraPlano->Show();
    ApplyDisplayRule(*frmAlteraPlano);
    // Opened from a screen of the suite: that screen's row is the plan to show, whether this
    // screen is new, reopened or already open.
    if (StLocalCriacao == "PROGRAMA" || StLocalCriacao == "ATE01500")
        frmAlteraPlano->PreencheDaOrigem(StLocalCriacao);
}
