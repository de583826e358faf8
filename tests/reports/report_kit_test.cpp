// The report kit headless: definitions read and written, the store, pages laid out and
// painted on the recording canvas, CSV of the rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "module/host/report/report_csv.h"
#include "module/host/report/report_layout.h"
#include "module/host/report/report_store.h"
#include "module/host/report/report_text.h"
#include "platform/ui/canvas.h"

namespace {

// Rows are grouped by CDCIA while the captions show SGCIA, so both fields must be in the rows
// although neither is a column. The column widths add up to 168 points: with a left margin of 10
// the columns start at 10, 52 and 136 and end at 178.
const char* const smallDefinition = R"({
  "format": 1, "code": "Teste", "title": "Cancelados",
  "sql": ["SELECT CDCIA, SGCIA, NRVOO, TXOBS, QT", "FROM X WHERE CDFILIAL = :P_CDFILIAL"],
  "header": ["Filial: {P_CDFILIAL}"],
  "footer": "Por {OPERADOR}",
  "totalCaption": "Total geral",
  "groups": [{"field": "CDCIA", "header": "Cia {SGCIA}", "footer": "Total {SGCIA}"}],
  "columns": [
    {"field": "NRVOO", "title": "Vôo", "width": 42},
    {"field": "TXOBS", "title": "Observação", "width": 84},
    {"field": "QT", "title": "Qtd", "width": 42, "align": "right", "format": "0", "total": "sum"}
  ]
})";

// Rows of one airline stand together, as the grouping needs. The quantities give 10 + 5 = 15 for
// G3, 7 for AD and 22 in all.
DataPacket SmallRows() {
    DataPacket p;
    p.fields = {{"CDCIA", FieldKind::Text, 4},
                {"SGCIA", FieldKind::Text, 5},
                {"NRVOO", FieldKind::Text, 5},
                {"TXOBS", FieldKind::Text, 400},
                {"QT", FieldKind::Number, 0}};
    // `obs` is a Variant so that the last row can pass a null remark. The values follow the order
    // of `fields`.
    auto row = [&](const char* cia, const char* sg, const char* nr, Variant obs, double qt) {
        p.rows.push_back({RowStatus::Unmodified, {cia, sg, nr, obs, qt}, {}});
    };
    row("0003", "G3", "1234", "Reforço de gelo", 10);
    row("0003", "G3", "5678", "Cliente pediu reforço de gelo no galley", 5);
    row("0004", "AD", "4321", Variant(), 7);
    return p;
}

// A page as the recording canvas saw it: one line per call.
std::string Listing(const TReportPage& page) {
    // Painting goes to a canvas of its own, so the listing holds none of the calls made while
    // measuring. Every operation that is not a fill is listed as text.
    THeadlessCanvas canvas;
    TReportLayout::Paint(page, canvas);
    std::string out;
    for (const auto& op : canvas.Ops()) {
        if (op.kind == THeadlessCanvas::OpKind::Fill)
            out += "rule " + RectToText(op.rect) + "\n";
        else
            out += std::to_string(op.x) + "," + std::to_string(op.y) + (op.bold ? " b '" : " '") +
                   op.text + "'\n";
    }
    return out;
}

TEST(ReportLayout, PagesFromTheRecordingWithGroupsTotalsAndABreakThatKeepsTheHeader) {
    TReportDefinition definition = ParseReportDefinition(smallDefinition);
    DataPacket rows = SmallRows();
    // Used for text widths only. The expected positions show 7 points for each character, bold or
    // not.
    THeadlessCanvas measure;
    // Room for 90 points of bands: the second group's header would fit alone at the bottom of
    // the first page, but it goes with its first row to the second.
    TPageSetup page{300, 184, 10, 10, 10, 10};
    // The parameter is given as "operador" while the footer asks for {OPERADOR}: names are matched
    // without regard to case.
    TReportLayout layout(definition, rows, {{"P_CDFILIAL", "0001"}, {"operador", "ANA"}}, measure,
                         page);
    ASSERT_EQ(layout.PageCount(), 2);
    // Text stands 2 points inside its cell. The first column starts at 10, so its title is at 12;
    // "Qtd" is 21 wide and right-aligned in a cell ending at 178, so it starts at 178 - 2 - 21 =
    // 155. The page number is set against the right margin: 290 - 2 - 13 * 7 = 197.
    const std::string header = "12,11 b 'Cancelados'\n"
                               "197,11 'Página %d de 2'\n"
                               "12,28 'Filial: 0001'\n"
                               "12,47 b 'Vôo'\n"
                               "54,47 b 'Observação'\n"
                               "155,47 b 'Qtd'\n"
                               "rule 10,61,290,62\n";
    const std::string footer = "rule 10,158,290,159\n"
                               "12,160 'Por ANA'\n";
    // The page number has one digit on both pages, so the width of the text and its x position
    // stay the same.
    auto withNumber = [&](int n) {
        std::string h = header;
        h.replace(h.find("%d"), 2, std::to_string(n));
        return h;
    };
    // The remark cell leaves 84 - 4 = 80 points, room for 11 characters: ten of the text and the
    // ellipsis. Rows are 15 points apart, at 85 and 100.
    EXPECT_EQ(Listing(layout.Page(0)), withNumber(1) +
                                           "12,70 b 'Cia G3'\n"
                                           "12,85 '1234'\n"
                                           "54,85 'Reforço de…'\n"
                                           "162,85 '10'\n"
                                           "12,100 '5678'\n"
                                           "54,100 'Cliente pe…'\n"
                                           "169,100 '5'\n"
                                           "12,116 b 'Total G3'\n"
                                           "162,116 b '15'\n" +
                                           footer);
    // The null remark draws nothing, not even an empty text. The grand total, 15 + 7, comes once,
    // after the last group's footer and under a rule of its own.
    EXPECT_EQ(Listing(layout.Page(1)), withNumber(2) +
                                           "12,70 b 'Cia AD'\n"
                                           "12,85 '4321'\n"
                                           "169,85 '7'\n"
                                           "12,101 b 'Total AD'\n"
                                           "169,101 b '7'\n"
                                           "rule 10,118,290,119\n"
                                           "12,122 b 'Total geral'\n"
                                           "162,122 b '22'\n" +
                                           footer);
}

TEST(ReportLayout, EveryBandFitsItsPageAndNoRowIsLostOrRepeated) {
    TReportDefinition definition = ParseReportDefinition(smallDefinition);
    DataPacket rows;
    rows.fields = SmallRows().fields;
    // Flights 1000 to 1249 belong to G3 and 1250 to 1499 to AD, so the group changes in the middle
    // of the run. Four digits in each number let the loop below recognise them.
    for (int i = 0; i < 500; ++i)
        rows.rows.push_back(
            {RowStatus::Unmodified,
             {i < 250 ? "0003" : "0004", i < 250 ? "G3" : "AD", std::to_string(1000 + i), "x", 1.0},
             {}});
    THeadlessCanvas measure;
    TPageSetup page; // A4 portrait
    TReportLayout layout(definition, rows, {}, measure, page);
    std::vector<std::string> flights;
    // These heights belong to the layout and must change with it. On the small page of the test
    // above they give 10 + 55 = 65 and 184 - 10 - 19 = 155, the 90 points of bands named there.
    const int contentTop = page.top + 55;                     // title, one header line, titles
    const int contentBottom = page.height - page.bottom - 19; // the footer line
    for (const TReportPage& p : layout.Pages()) {
        for (const auto& item : p.items) {
            // Picks the flight numbers out of the first column. The size is in bytes, and "Vôo"
            // has four in UTF-8 too, so the check on the first character is what keeps the column
            // title out.
            if (item.kind == TReportItem::Kind::Text && item.rect.Left == page.left &&
                item.text.size() == 4 && item.text[0] <= '9')
                flights.push_back(item.text);
            // Page headers and footers start outside the content and are not held to its bottom.
            bool inContent = item.rect.Top >= contentTop && item.rect.Top < contentBottom;
            if (inContent && item.rect.Bottom > contentBottom)
                ADD_FAILURE() << "page " << p.number << ": '" << item.text
                              << "' crosses the bottom";
        }
    }
    // Stops the test on a wrong count, since the loop below indexes up to 499.
    ASSERT_EQ(flights.size(), 500u);
    // Comparing place by place also finds rows that changed their order.
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(flights[i], std::to_string(1000 + i));
    // 500 rows of 15 points take 7500, while five A4 pages of 842 points have 4210 even without
    // margins.
    EXPECT_GT(layout.PageCount(), 5);
}

TEST(ReportLayout, ProgressCanStopTheLayoutAndAFieldMissingFromTheRowsIsNamed) {
    TReportDefinition definition = ParseReportDefinition(smallDefinition);
    DataPacket rows = SmallRows();
    THeadlessCanvas measure;
    TReportLayout layout(definition, rows, {}, measure, TPageSetup{300, 184, 10, 10, 10, 10});
    std::vector<std::pair<int, int>> heard;
    // The callback hears the pages done and the total, which is known before the first page is
    // handed over. Returning false ends the run but keeps the page just finished, hence one page
    // and the single call {1, 2}.
    auto pages = layout.Pages([&](int done, int total) {
        heard.push_back({done, total});
        return false;
    });
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{1, 2}}));

    // SmallRows has no such field. The constructor itself throws, before any page is asked for,
    // and names the column by its title.
    definition.columns[1].field = "TXOBSUSRPV";
    try {
        TReportLayout bad(definition, rows, {}, measure);
        FAIL() << "a column without its field was laid out";
    } catch (const EReportError& e) {
        EXPECT_STREQ(e.what(), "A coluna 'Observação' mostra o campo 'TXOBSUSRPV', que a "
                               "consulta do relatório não traz.");
    }
}

TEST(ReportLayout, ColumnsWiderThanThePageAreCutAtItsMargin) {
    TReportDefinition definition = ParseReportDefinition(smallDefinition);
    // With 400 points the remark would run from 52 to 452, while the page ends at 290, so the
    // quantity column begins wholly outside.
    definition.columns[1].width =
        400; // the remark reaches past the margin, the quantity starts there
    DataPacket rows = SmallRows();
    THeadlessCanvas measure;
    // At a height of 400 all rows fit on the first page, so looking at Page(0) is enough.
    TPageSetup page{300, 400, 10, 10, 10, 10};
    TReportLayout layout(definition, rows, {}, measure, page);
    bool remark = false;
    for (const auto& item : layout.Page(0).items) {
        EXPECT_LE(item.rect.Right, 290) << item.text;
        EXPECT_NE(item.text, "10") << "a column past the margin shows nothing";
        // The full remark has 39 characters, 273 points, and the cell cut at the margin has 290 -
        // 52 = 238. Finding the whole text would mean that it was elided for the old width.
        remark = remark || item.text == "Cliente pediu reforço de gelo no galley";
    }
    EXPECT_FALSE(remark) << "the remark is cut at the margin";
}

TEST(ReportText, ValuesReferencesAndElision) {
    struct Case {
        const char* what;
        std::string got, expected;
    };
    THeadlessCanvas canvas;
    TDateTime when = EncodeDate(2026, 12, 18) + EncodeTime(9, 30);
    // An empty optional means that the name is unknown, and the reference then stays in the text
    // as written; a null value would be a different answer.
    auto lookup = [&](const std::string& name) -> std::optional<Variant> {
        if (name == "DT")
            return Variant::FromDateTime(when);
        if (name == "QT")
            return Variant(1234.5);
        return std::nullopt;
    };
    // At 7 points a character, "Vôo" fills its 21 exactly and is left whole, while 35 points hold
    // five characters: "Cobr" and the ellipsis. 1234.5 under "0" is rounded up to 1235. Number
    // formats give a decimal point and a comma for thousands, although the texts are in
    // Portuguese.
    const Case cases[] = {
        {"date-time without format", FormatReportValue(Variant::FromDateTime(when), ""),
         "18/12/2026 09:30"},
        {"date alone", FormatReportValue(Variant::FromDateTime(EncodeDate(2026, 12, 18)), ""),
         "18/12/2026"},
        {"number format", FormatReportValue(Variant(1234.5), "#,##0.00"), "1,234.50"},
        {"null", FormatReportValue(Variant(), "0"), ""},
        {"references", ExpandReportText("Em {DT:dd/mm/yyyy}, {QT:0} un.", lookup),
         "Em 18/12/2026, 1235 un."},
        {"unknown name stays", ExpandReportText("A {NADA} b", lookup), "A {NADA} b"},
        {"fits", ElideText(canvas, "Vôo", 21), "Vôo"},
        {"cut on a whole character", ElideText(canvas, "Cobrança", 35), "Cobr…"},
        {"no blank before the ellipsis", ElideText(canvas, "Canc. c/ cobrança", 63), "Canc. c/…"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(ReportDefinitionText, WrittenBackItReadsTheSameAndErrorsNameTheMember) {
    TReportDefinition definition = ParseReportDefinition(smallDefinition);
    // An "sql" given as an array is joined with line breaks, without one at the end.
    EXPECT_EQ(definition.sql, "SELECT CDCIA, SGCIA, NRVOO, TXOBS, QT\n"
                              "FROM X WHERE CDFILIAL = :P_CDFILIAL");
    EXPECT_EQ(ParseReportDefinition(ReportDefinitionToJson(definition)), definition);

    struct Case {
        const char* text;
        const char* message;
    };
    // Each text breaks one rule, and the message gives the path to the member with indexes from 0.
    // The width "10" is refused although 10 is in range, because it is a string and not a number.
    const Case cases[] = {
        {R"({"code":"A","sql":"S","columns":[{"field":"F"}]})",
         "relatorio.title deve ser informado."},
        {R"({"code":"A","title":"T","sql":"S","columns":[]})",
         "relatorio.columns deve ter ao menos uma coluna."},
        {R"({"code":"A","title":"T","sql":"S","columns":[{"field":"F","align":"middle"}]})",
         "relatorio.columns[0].align deve ser \"left\", \"center\" ou \"right\"."},
        {R"({"code":"A","title":"T","sql":"S","columns":[{"field":"F","width":"10"}]})",
         "relatorio.columns[0].width deve ser um número inteiro de 4 a 800."},
        {R"({"code":"A","title":"T","sql":"S","columns":[{"field":"F","total":"avg"}]})",
         "relatorio.columns[0].total deve ser \"sum\" ou \"count\"."},
        {R"({"code":"A","title":"T","sql":"S","groups":[{}],"columns":[{"field":"F"}]})",
         "relatorio.groups[0].field deve ser informado."},
    };
    for (const Case& c : cases) {
        try {
            ParseReportDefinition(c.text);
            // ADD_FAILURE lets the loop go on, so one wrong case does not hide the others.
            ADD_FAILURE() << c.text << " was read";
        } catch (const EReportError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.text;
        }
    }
}

TEST(ReportStore, SavedDefinitionIsTheOneLoadedAndCodesNameOnlyFilesOfTheFolder) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("ate_store_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    // The folder does not exist yet: looking for a definition must cope with that, and Save has to
    // create it.
    TReportStore store(folder / "reports");
    EXPECT_FALSE(store.Exists("Teste"));
    EXPECT_THROW(store.Load("Teste"), EReportNotFound);
    TReportDefinition definition = ParseReportDefinition(smallDefinition);
    // The changed title tells the saved definition from the parsed sample.
    definition.title = "Outro título";
    store.Save(definition);
    EXPECT_EQ(store.Load("Teste"), definition);
    // A code becomes a file name, so one that climbs out of the folder or starts with a dot is
    // refused before it is looked up.
    EXPECT_THROW(store.Load("../Teste"), EReportError);
    EXPECT_THROW(store.Load(".hidden"), EReportError);
    fs::remove_all(folder);
}

TEST(ReportCsv, TitlesThenRowsAsTheColumnsShowThem) {
    TReportDefinition definition = ParseReportDefinition(smallDefinition);
    DataPacket rows = SmallRows();
    // Index 3 is TXOBS. The value holds both the separator and quotes, so the field must be quoted
    // and its inner quotes doubled.
    rows.rows[0].values[3] = "Gelo; \"extra\"";
    // Remarks are written in full, without the elision of the pages, and a null becomes an empty
    // field. Group captions and totals are left out, as are CDCIA and SGCIA, which are not
    // columns.
    EXPECT_EQ(ReportCsv(definition, rows), "Vôo;Observação;Qtd\r\n"
                                           "1234;\"Gelo; \"\"extra\"\"\";10\r\n"
                                           "5678;Cliente pediu reforço de gelo no galley;5\r\n"
                                           "4321;;7\r\n");
}

} // namespace
