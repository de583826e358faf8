// What the history window's detail pane shows of an entry: each changed row, named by its
// class, item and service, included, altered or deleted, with its values before and after;
// the plan's key columns left out, an alteration's unchanged columns too; a text that is not
// what the server records is refused with a message rather than shown half-read.
#include <gtest/gtest.h>

#include "desktop/history_changes.h"
#include "desktop/qt_keys.h"
#include "platform/data/exceptions.h"

namespace {

// "table|identity|kind|name:before>after*;..." per row, changed columns marked with "*".
std::string Shown(const std::vector<THistoryRowChange>& changes) {
    // An alteration without changed columns still yields its line, ending right after the kind, so
    // the row's presence is checked too.
    std::string text;
    for (const THistoryRowChange& row : changes) {
        text += S(HistoryTableText(row.table)) + "|" + S(row.identity) + "|" +
                S(HistoryKindText(row.kind)) + "|";
        for (const THistoryColumn& c : row.columns)
            text += S(c.name) + ":" + S(c.before) + ">" + S(c.after) + (c.changed ? "*" : "") + ";";
        text += "\n";
    }
    return text;
}

// The texts are compared whole, so the columns' order counts: they come as the JSON lists them.
// Numbers lose a needless fraction and take a decimal comma (8.0 reads "8", 12.5 reads "12,5"), so
// 2 and 2.0 are equal and VRPESO is left out. A null in an included row is skipped, as QTPAXSBY
// is. A table without a text of its own, such as OUTRA, appears under its raw name.
TEST(HistoryChanges, EachRowIsShownWithWhatChangedInIt) {
    const struct {
        const char* what;
        const char* json;
        const char* shown;
    } cases[] = {
        {"an inclusion: every column with a value",
         R"([{"table":"PREVISAOPAX","before":null,"after":{"CDFILIAL":"0001","CDCIA":"0003",)"
         R"("NRVOO":"1234","CDTRECHO":"01","DTHRPLAVOOPV":{"$date":"2026-12-18"},)"
         R"("CDCLASSE":"03","QTTOTPAXAT":8.0,"QTPAXSBY":null}}])",
         "Previsão de pax|classe 03|incluído|CDCLASSE:>03*;QTTOTPAXAT:>8*;\n"},
        {"a deletion: the row as it was",
         R"([{"table":"SERVPLANO","before":{"NRITEMPLANSP":3,"CDSERVICO":"S001",)"
         R"("VRPRURESESP":12.5,"DTHRCANCSESP":{"$date":"2026-12-18T06:05:00"}},"after":null}])",
         "Serviço do plano|item 3 · serviço S001|excluído|NRITEMPLANSP:3>*;CDSERVICO:S001>*;"
         "VRPRURESESP:12,5>*;DTHRCANCSESP:18/12/2026 06:05:00>*;\n"},
        {"an alteration: only what changed, a number written either way the same",
         R"([{"table":"PLANOVOO","before":{"CDTRECHO":"01","HRPREVDECPV":"0930",)"
         R"("QTHRKDTCARPV":"0100","VRPESO":2},)"
         R"("after":{"CDTRECHO":"01","HRPREVDECPV":"1015","QTHRKDTCARPV":"0100","VRPESO":2.0,)"
         R"("TXOBSUSRPV":"Reforço de gelo"}}])",
         "Dados do vôo||alterado|HRPREVDECPV:0930>1015*;TXOBSUSRPV:>Reforço de gelo*;\n"},
        {"an alteration that changed nothing, and a table of another kind",
         R"([{"table":"PREVISAOPAX","before":{"CDCLASSE":"01","QTTOTPAXAT":150},)"
         R"("after":{"CDCLASSE":"01","QTTOTPAXAT":150}},)"
         R"({"table":"OUTRA","before":{"X":true},"after":{"X":false}}])",
         "Previsão de pax|classe 01|alterado|\nOUTRA||alterado|X:sim>não*;\n"},
        {"an entry with no rows", "[]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shown(ReadHistoryChanges(c.json)), c.shown);
    }
}

// One bad entry refuses the whole text, even when the entries before it are good. Entries are
// numbered from 1 in the message: in the case with two, the first is a proper deletion and the
// second has neither row, so "a alteração 2" is named.
TEST(HistoryChanges, ATextNotAsRecordedIsRefusedNamingWhatIsWrong) {
    const struct {
        const char* json;
        const char* says;
    } cases[] = {
        {"[{\"table\":", "As alterações registradas não puderam ser lidas: "},
        {R"({"table":"PLANOVOO"})", "o texto não é uma lista."},
        {R"([1])", "a alteração 1 não é um objeto."},
        {R"([{"before":{"A":1},"after":null}])", "a alteração 1 não diz a tabela."},
        {R"([{"table":"PLANOVOO","before":{"A":1},"after":null},{"table":"PLANOVOO",)"
         R"("before":null,"after":null}])",
         "a alteração 2 não tem a linha antes nem depois."},
        {R"([{"table":"PLANOVOO","before":[1],"after":null}])",
         "uma linha da alteração 1 não é um objeto."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            ReadHistoryChanges(c.json);
            // Reached only when the text was read without an exception, which is itself the
            // failure.
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            // A fragment is searched for instead of the whole message, since the text may go on:
            // the one for broken JSON ends in a colon, with the details after it. The full message
            // is printed when the fragment is not found.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

} // namespace
