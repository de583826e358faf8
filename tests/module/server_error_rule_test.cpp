// The server error rule as the operator meets it: a guarded action fails with a text, and the
// operator sees the screen's message, the error itself, or nothing; the busy animation is gone
// before any message shows and the pending changes were undone first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "module/busy_guard.h"
#include "module/host/busy.h"
#include "module/host/messages.h"
#include "module/host/scripted_dialogs.h"
#include "module/server/net_connection.h"
#include "module/server_error_rule.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_widgetset.h"
#include "platform/ui/ui_errors.h"

namespace {

// The scripted dialogs, writing each message into the step trace with the busy depth it met.
class TTracingDialogs : public TScriptedDialogs {
public:
    // Only a reference is kept, so the string has to outlive these dialogs.
    explicit TTracingDialogs(std::string& trace) : trace_(trace) {}
    // Notes the message first and then lets the scripted dialogs answer it. An error shown after
    // the animation has gone reads "error(busy 0):text;"; a depth of 1 would mean that it was
    // still running.
    int Message(const TDialogMessage& message) override {
        trace_ += std::string(MsgDlgTypeName(message.kind)) + "(busy " +
                  std::to_string(ShowAviDepth()) + "):" + message.text + ";";
        return TScriptedDialogs::Message(message);
    }

private:
    std::string& trace_;
};

// What the guarded call throws. The kind matters apart from the text: "#Voo_Ja_Can*" is decoded
// when it comes from the server and passes unchanged as a network error.
enum class Raised { Server, Network, Abort, Database };

// One failing call and the whole trace expected from it. The text goes unused for an abort, which
// carries none.
struct Case {
    const char* name;
    Raised raised;
    std::string text;
    std::vector<std::string> bareKeys;
    TBareKeyTest when;
    std::string seen; // steps run and what the operator saw
};

// Written out in full, so that these cases also pin the catalog's wording; some other expected
// texts are read from the catalog instead.
const std::string eserNInf = "Geração interrompida. O serviço '%s' do vôo pertence a classe mas "
                             "a quantidade de passageiros desta classe não foi informada. "
                             "Verifique a previsão de passageiros informada para esta classe e "
                             "tente novamente.";

// Builds the expected message by replacing the first %s, or the first %S if there is no %s, with
// the value. The two characters of the placeholder go, so "vôo %s!" with "12" becomes "vôo 12!".
// The text must contain one of the two, otherwise replace throws std::out_of_range.
std::string Filled(const std::string& text, const std::string& value) {
    std::string out = text;
    std::size_t at = out.find("%s");
    if (at == std::string::npos)
        at = out.find("%S");
    return out.replace(at, 2, value);
}

class ServerErrorRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->SetWidgetSet(nullptr);
        HeadlessUI().Reset();
        SetDialogs(std::make_unique<TTracingDialogs>(trace_));
        // The busy depth is shared state outside the fixture. Whatever an earlier test left
        // showing is taken down first, or the depths in the trace would start too high.
        while (ShowAviDepth() > 0)
            DeactiveShowAvi();
        catalog_.SetCatalog("msgPadrao");
    }
    // The tracing dialogs refer to trace_, which is destroyed with the fixture, so they are
    // removed before that happens.
    void TearDown() override { SetDialogs(nullptr); }

    // A guarded action: busy shown for the call, the call fails, the rule decides.
    std::string Run(const Case& c) {
        // The same fixture runs the whole table, so the trace and the recorded errors are emptied
        // for each case.
        trace_.clear();
        HeadlessUI().ClearErrors();
        const bool ended = Application->RunUserAction([&] {
            try {
                // Lives inside the try block: the throw destroys it before the catch block starts,
                // which is why the expected messages say "busy 0".
                TShowAvi busy(nullptr, 6);
                switch (c.raised) {
                case Raised::Server:
                    throw EServerError(c.text, 200);
                case Raised::Network:
                    throw ENetError(c.text);
                case Raised::Abort:
                    throw EAbort();
                case Raised::Database:
                    throw EDatabaseError(c.text);
                }
            } catch (...) {
                TServerErrorCall call;
                call.catalog = &catalog_;
                call.bareKeys = c.bareKeys;
                call.bareKeyTest = c.when;
                // Undo and repaint only write their names, so the trace shows whether they ran and
                // in which order relative to the message.
                call.undo = [&] { trace_ += "undo;"; };
                call.repaint = [&] { trace_ += "repaint;"; };
                // Has to be called from within the catch block, because std::current_exception
                // returns null when no exception is being handled.
                ApplyServerErrorRule(std::current_exception(), call);
            }
            trace_ += "went on;"; // never: the rule does not return
        });
        // The action never finishes normally, since the rule leaves by throwing, even after it has
        // shown a message itself.
        EXPECT_FALSE(ended);
        // Errors the rule passes on reach the operator through the application and not through the
        // dialogs, so they are added to the trace once the action is over.
        for (const std::string& e : HeadlessUI().ShownErrors())
            trace_ += "shown:" + e + ";";
        return trace_;
    }

    std::string trace_;
    TMessages catalog_{nullptr, "msgPadrao"};
};

TEST_F(ServerErrorRuleTest, TextsBecomeWhatTheOperatorSees) {
    // The steps expected ahead of the message. The case that tests its bare key before the repaint
    // spells out "undo;" alone.
    const std::string before = "undo;repaint;";
    // Find's pointer is dereferenced at once, so the key has to exist in the embedded catalog.
    const std::string ciclo = *EmbeddedCatalog("msgPadrao").Find("Evoo_Ciclo");
    const std::string janCan = "Manuteção não permitida. O vôo já está cancelado.";
    const std::string preDa = *EmbeddedCatalog("msgPadrao").Find("Eser_PreDa");
    const auto after = TBareKeyTest::AfterRepaint;
    // This key has 13 characters, longer than the 10 of the coded keys in the table, and is
    // recognised only where a case lists it among its bare keys.
    const std::string deliveryText = *EmbeddedCatalog("msgPadrao").Find("erro_delivery");
    // In the hash form the value is taken from the five characters before the star and trimmed: "
    // S001" gives "S001", "ABCDEFG" gives "CDEFG", and "12*" has just two to give. After the
    // inverted question mark come a 10-character key and a name padded to 20; "Gol Linhas Aéreas"
    // has 17 characters plus three spaces, counting é as one although it takes two bytes. "AURORA"
    // contains the letters ORA without being a database error, and ÿ ends in byte 0xBF, which is
    // also the second byte of the inverted question mark.
    const Case cases[] = {
        {"hash form, code right before the star",
         Raised::Server,
         "Erro#Eser_N_inf S001*",
         {},
         after,
         before + "error(busy 0):" + Filled(eserNInf, "S001") + ";"},
        {"hash form, value longer than its 5 characters",
         Raised::Server,
         "#Eser_N_inf ABCDEFG*",
         {},
         after,
         before + "error(busy 0):" + Filled(eserNInf, "CDEFG") + ";"},
        {"hash form, star within the first 5 characters",
         Raised::Server,
         "12*#Eser_N_inf",
         {},
         after,
         before + "error(busy 0):" + Filled(eserNInf, "12") + ";"},
        {"hash form, no star: no value",
         Raised::Server,
         "#Eser_N_inf S001",
         {},
         after,
         before + "error(busy 0):" + Filled(eserNInf, "") + ";"},
        {"hash form fills an upper-case %S",
         Raised::Server,
         "#Eser_PreDa S002*",
         {},
         after,
         before + "error(busy 0):" + Filled(preDa, "S002") + ";"},
        {"inverted question mark, accented name padded to 20",
         Raised::Server,
         "\xC2\xBF"
         "Evoo_Ciclo"
         "Gol Linhas Aéreas   *",
         {},
         after,
         before + "error(busy 0):" + Filled(ciclo, "Gol Linhas Aéreas") + ";"},
        {"inverted question mark, an airline named AURORA still decodes",
         Raised::Server,
         "\xC2\xBF"
         "Evoo_Ciclo"
         "AURORA              *",
         {},
         after,
         before + "error(busy 0):" + Filled(ciclo, "AURORA") + ";"},
        {"a letter ending in byte 0xBF is no inverted question mark",
         Raised::Server,
         "Caÿ#Voo_Ja_Can*",
         {},
         after,
         before + "error(busy 0):" + janCan + ";"},
        {"database error passes even with a hash form in it",
         Raised::Server,
         "ORA-01403: no data found #Eser_N_inf S001*",
         {},
         after,
         before + "shown:ORA-01403: no data found #Eser_N_inf S001*;"},
        {"database error passes even with an inverted question mark",
         Raised::Server,
         "ORA-20001: \xC2\xBF"
         "Evoo_Ciclo"
         "x*",
         {},
         after,
         before + "shown:ORA-20001: \xC2\xBF"
                  "Evoo_Ciclo"
                  "x*;"},
        {"a bare 10-character key without hash decodes",
         Raised::Server,
         "Voo_Ja_Can",
         {},
         after,
         before + "error(busy 0):" + janCan + ";"},
        {"a key the catalog lacks passes unchanged",
         Raised::Server,
         "#Xyz_N_Cad S001*",
         {},
         after,
         before + "shown:#Xyz_N_Cad S001*;"},
        {"a plain refusal reads as itself",
         Raised::Server,
         "Período bloqueado. Operação não permitida.",
         {},
         after,
         before + "shown:Período bloqueado. Operação não permitida.;"},
        {"a database error of the screen's own query reads as itself",
         Raised::Database,
         "no such table: OPERADOR",
         {},
         after,
         before + "shown:no such table: OPERADOR;"},
        {"an unreachable server passes unchanged, whatever its text",
         Raised::Network,
         "#Voo_Ja_Can*",
         {},
         after,
         before + "shown:#Voo_Ja_Can*;"},
        {"an abort shows nothing", Raised::Abort, "", {}, after, before},
        {"bare key tested after the repaint",
         Raised::Server,
         "erro_delivery",
         {"erro_delivery"},
         after,
         before + "error(busy 0):" + deliveryText + ";"},
        {"bare key tested before the repaint",
         Raised::Server,
         "erro_delivery",
         {"erro_delivery"},
         TBareKeyTest::BeforeRepaint,
         "undo;error(busy 0):" + deliveryText + ";"},
        {"bare keys compare with case",
         Raised::Server,
         "ERRO_DELIVERY",
         {"erro_delivery"},
         after,
         before + "shown:ERRO_DELIVERY;"},
        {"the same key without the caller listing it passes",
         Raised::Server,
         "erro_delivery",
         {},
         after,
         before + "shown:erro_delivery;"},
        {"the key inside a longer text is decoded as a hash form",
         Raised::Server,
         "#Voo_Ja_Can erro_delivery",
         {"erro_delivery"},
         after,
         before + "error(busy 0):" + janCan + ";"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c), c.seen) << c.name;
        // Checked after each case, as a depth left over would falsify the cases that follow.
        EXPECT_EQ(ShowAviDepth(), 0) << c.name;
    }
}

TEST_F(ServerErrorRuleTest, AFailingUndoGoesOnInPlaceOfTheServersError) {
    const bool ended = Application->RunUserAction([&] {
        try {
            TShowAvi busy(nullptr, 6);
            throw EServerError("#Voo_Ja_Can*", 200);
        } catch (...) {
            TServerErrorCall call;
            call.catalog = &catalog_;
            // Throws in the middle of the rule, before any message. Its error then takes the place
            // of the server's.
            call.undo = [] { throw EDatabaseError("cdsServPlano: not in edit or insert state"); };
            ApplyServerErrorRule(std::current_exception(), call);
        }
    });
    EXPECT_FALSE(ended);
    // Empty because the decoded message for Voo_Ja_Can was never shown, only the error from the
    // undo.
    EXPECT_EQ(trace_, "");
    ASSERT_EQ(HeadlessUI().ShownErrors().size(), 1u);
    EXPECT_EQ(HeadlessUI().ShownErrors()[0], "cdsServPlano: not in edit or insert state");
    EXPECT_EQ(ShowAviDepth(), 0);
}

TEST_F(ServerErrorRuleTest, TheRuleHidesABusyAnimationItsCallerStillShows) {
    Application->RunUserAction([&] {
        // Shown without a guard object, so the throw does not take it down and the depth is still
        // 1 when the rule starts.
        ActiveShowAvi(nullptr, 1);
        try {
            throw EServerError("#Voo_Ja_Can*", 200);
        } catch (...) {
            TServerErrorCall call;
            call.catalog = &catalog_;
            // Gives the rule the means to end the animation itself; the trace below proves that it
            // does so before the message. Undo and repaint are left unset here, which the rule
            // accepts.
            call.hideBusy = [] { DeactiveShowAvi(); };
            ApplyServerErrorRule(std::current_exception(), call);
        }
    });
    EXPECT_EQ(trace_, "error(busy 0):Manuteção não permitida. O vôo já está cancelado.;");
    EXPECT_EQ(ShowAviDepth(), 0);
}

} // namespace

namespace {

TEST_F(ServerErrorRuleTest, AScriptThatRanOutStillFailsTheTest) {
    // RunUserAction must let this exception through to the test. Were it treated as an ordinary
    // error, the call would return false and a gap in the script would go unnoticed.
    EXPECT_THROW(Application->RunUserAction([&] {
        try {
            // The text holds a form that would be decoded if it came from the server, so the empty
            // trace shows that the type decides here and not the text.
            throw EHeadlessScriptError("#Voo_Ja_Can* was not scripted");
        } catch (...) {
            TServerErrorCall call;
            call.catalog = &catalog_;
            ApplyServerErrorRule(std::current_exception(), call);
        }
    }),
                 EHeadlessScriptError);
    EXPECT_EQ(trace_, "");
}

} // namespace
