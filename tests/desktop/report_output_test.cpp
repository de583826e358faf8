// Report pages in Qt: a PDF whose text holds the title and the rows, CSV of the rows, the print
// preview and the designer with its live preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "desktop/report_designer.h"
#include "desktop/report_output.h"
#include "desktop/report_preview.h"
#include "module/host/report/report_csv.h"
#include "platform/data/datetime.h"

namespace {

namespace fs = std::filesystem;

// Drives the report outputs from one made-up request: a PDF file, a QPrinter, a CSV file, the
// preview dialog and the designer dialog. Shipped loads the definition, Request joins it to
// generated rows and values, and Temporary names the place for the output files. PDFs are read
// back as text through pdftotext, so that program has to be installed. The dialog tests queue a
// zero-delay timer before they open the dialog, because the opening call blocks in its own event
// loop and the timer's lambda plays the person inside it.
TReportDefinition Shipped() {
    std::ifstream in(std::string(ATE_SOURCE_DIR) + "/reports/Ate015.json");
    std::stringstream text;
    text << in.rdbuf();
    return ParseReportDefinition(text.str());
}

// Rows as the shipped report's query gives them: `plans` cancelled plans of G3 on one day,
// each with one service, every third with charge.
TReportRequest Request(int plans) {
    TReportRequest r;
    r.command = "preview";
    r.reportCode = "Ate015";
    r.hasDefinition = true;
    r.definition = Shipped();
    r.reportName = r.definition.title;
    const TDateTime day = EncodeDate(2026, 12, 18);
    // Each row pushed below is positional: its 16 values line up with these 16 fields, so a field
    // added or moved here needs the same change there.
    r.rows.fields = {{"DTHRPLAVOOPV", FieldKind::DateTime}, {"CDCIA", FieldKind::Text, 4},
                     {"SGCIA", FieldKind::Text, 5},         {"NMCIA", FieldKind::Text, 50},
                     {"NMFILIAL", FieldKind::Text, 30},     {"NRVOO", FieldKind::Text, 5},
                     {"CDTRECHO", FieldKind::Text, 4},      {"TRECHO", FieldKind::Text, 11},
                     {"DSSITUACAO", FieldKind::Text, 20},   {"DTHRCANCPV", FieldKind::DateTime},
                     {"TXOBSUSRPV", FieldKind::Text, 400},  {"SGCLASSE", FieldKind::Text, 5},
                     {"QTTOTPAXAT", FieldKind::Number},     {"CDSERVICO", FieldKind::Text, 10},
                     {"DSSERVICO", FieldKind::Text, 50},    {"QTSERFATSP", FieldKind::Number}};
    // Flight numbers run from 1000, so 120 plans end at 1119. The charged status falls on i = 2,
    // 5, 8 and so on, which gives 1 in 3 plans and 40 in 120. The cancellation is 09:30 on the day
    // before the flight, 17/12/2026.
    for (int i = 0; i < plans; ++i)
        r.rows.rows.push_back({RowStatus::Unmodified,
                               {Variant::FromDateTime(day), "0003", "G3", "Gol Linhas Aéreas",
                                "Recife", std::to_string(1000 + i), "01", "REC-SSA",
                                i % 3 == 2 ? "Canc.c/ cobrança" : "Cancelado",
                                Variant::FromDateTime(day - 1 + EncodeTime(9, 30)),
                                "Reforço de gelo", "Y", 150.0, "S001", "Refeição quente", 150.0},
                               {}});
    // The tests look for these values in the page text: the branch code goes with the rows' Recife
    // into the branch line, and NOW with OPERADOR into the "Impresso em" line. A fixed NOW keeps
    // that line the same on every run.
    r.values = {{"P_CDFILIAL", "0001"},
                {"DTINIPV", Variant::FromDateTime(day)},
                {"DTFINPV", Variant::FromDateTime(day)},
                {"NOW", Variant::FromDateTime(day + EncodeTime(8, 0))},
                {"OPERADOR", "ANA"}};
    return r;
}

// ATE_REPORT_PDF_DIR keeps the files written there, to look at them.
fs::path Temporary(const std::string& name) {
    // An empty variable counts as unset here. A folder given this way is used as it stands and is
    // not created.
    if (const char* keep = std::getenv("ATE_REPORT_PDF_DIR"); keep && *keep)
        return fs::path(keep) / name;
    // The process id keeps test runs at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("ate_report_qt_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

// Lets pdftotext write to its standard output and collects that through a pipe. The result is
// empty when the pipe can't be opened or the program prints nothing, so callers check for text
// before they trust a count of zero.
std::string PdfText(const fs::path& pdf) {
    std::string command = "pdftotext -layout '" + pdf.string() + "' -";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

TEST(ReportPdf, WrittenOffscreenItsTextHoldsTheTitleTheRowsAndEveryPage) {
    struct Case {
        int plans;
        int pages;
    };
    // 3 plans fit on one page and 120 need two, so the second case also covers what is repeated on
    // each page and what is not.
    for (const Case c : {Case{3, 1}, Case{120, 2}}) {
        fs::path pdf = Temporary("Ate015_" + std::to_string(c.plans) + ".pdf");
        int painted = 0;
        // The callback keeps the last page number reported, which has to equal the page count when
        // the writer returns.
        WriteReportPdf(Request(c.plans), QString::fromStdString(pdf.string()), [&](int done, int) {
            painted = done;
            return true;
        });
        EXPECT_EQ(painted, c.pages);
        std::string text = PdfText(pdf);
        // Stops here on empty text, as every count below would otherwise fail and hide the real
        // cause.
        ASSERT_FALSE(text.empty()) << "pdftotext read nothing from " << pdf;
        auto count = [&](const std::string& what) {
            int n = 0;
            for (std::size_t at = text.find(what); at != std::string::npos;
                 at = text.find(what, at + 1))
                ++n;
            return n;
        };
        std::string what = std::to_string(c.plans) + " plans";
        EXPECT_EQ(count("Plano de Vôo Cancelado"), c.pages) << what;
        // pdftotext ends each page with a form feed, so their number is the number of pages in the
        // file itself, apart from what the writer reported.
        EXPECT_EQ(count("\f"), c.pages) << what;
        for (int page = 1; page <= c.pages; ++page)
            EXPECT_EQ(count("Página " + std::to_string(page) + " de " + std::to_string(c.pages)), 1)
                << what;
        EXPECT_EQ(count("Filial: 0001 - Recife"), c.pages) << what;
        EXPECT_EQ(count("Refeição quente"), c.plans) << what;
        // Matches the i % 3 == 2 rule in Request: 3 / 3 = 1 and 120 / 3 = 40. Both plan counts
        // divide by 3, so the integer division loses nothing.
        EXPECT_EQ(count("Canc.c/ cobrança"), c.plans / 3) << what;
        // Each flight number must occur once over the whole file, so a row lost or painted twice
        // at the page break is caught. The blank after it ties the match to the end of the number.
        for (int i = 0; i < c.plans; ++i)
            EXPECT_EQ(count(std::to_string(1000 + i) + " "), 1) << what << ": " << 1000 + i;
        EXPECT_EQ(count("Total geral"), 1) << what;
        EXPECT_EQ(count("Impresso em 18/12/2026 08:00 por ANA"), c.pages) << what;
    }
    // Temporary("") gives the folder with a trailing separator, and parent_path takes that off
    // again, so the whole folder goes. A folder named by the variable is left alone.
    if (!std::getenv("ATE_REPORT_PDF_DIR"))
        fs::remove_all(Temporary("").parent_path());
}

TEST(ReportPrint, APrinterGetsTheSamePages) {
    // The print dialog's printer, sent to a file so its pages can be read back.
    fs::path file = Temporary("Ate015_printer.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file.string()));
    // PaintReport returns the number of pages, two here as in the PDF test with the same 120
    // plans.
    EXPECT_EQ(PaintReport(Request(120), printer), 2);
    std::string text = PdfText(file);
    EXPECT_NE(text.find("Plano de Vôo Cancelado"), std::string::npos);
    EXPECT_NE(text.find("Página 2 de 2"), std::string::npos);
    EXPECT_NE(text.find("1119 "), std::string::npos) << "the last row";
    if (!std::getenv("ATE_REPORT_PDF_DIR"))
        fs::remove_all(file.parent_path());
}

TEST(ReportCsvFile, HoldsTheRowsAsTheKitWritesThem) {
    TReportRequest request = Request(4);
    fs::path csv = Temporary("Ate015.csv");
    WriteReportCsv(request, QString::fromStdString(csv.string()));
    // Binary mode keeps the line ends as they are in the file, so the comparison is byte for byte.
    std::ifstream in(csv, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), ReportCsv(request.definition, request.rows));
    // The comparison above would also pass if both sides were wrong in the same way, so one row is
    // spelled out: i = 3 gives flight 1003, and 3 % 3 = 0 gives "Cancelado".
    EXPECT_NE(text.str().find("1003;REC-SSA;Cancelado;17/12/2026 09:30;Reforço de gelo"),
              std::string::npos);
    if (!std::getenv("ATE_REPORT_PDF_DIR"))
        fs::remove_all(csv.parent_path());
}

TEST(ReportPreview, ShowsOnePageAtATimeAndMovesThroughThem) {
    TReportRequest request = Request(120);
    std::vector<std::string> seen;
    QTimer::singleShot(0, [&] {
        auto* preview = dynamic_cast<TReportPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->objectName(), "ateReportPreview");
        auto* number = preview->findChild<QLabel*>("atePreviewNumber");
        // Pairs the number on the dialog's label with the "Página" text found on the page being
        // shown, so a label that moves without its page, or the reverse, shows up. A page without
        // that text gives "?".
        auto shown = [&] {
            std::string page = "?";
            for (const auto& item : preview->Shown().items)
                if (item.text.rfind("Página ", 0) == 0)
                    page = item.text;
            seen.push_back(number->text().toStdString() + " / " + page);
        };
        shown();
        preview->findChild<QPushButton*>("atePreviewNext")->click();
        shown();
        preview->findChild<QPushButton*>("atePreviewNext")->click(); // stays on the last
        shown();
        preview->findChild<QPushButton*>("atePreviewFirst")->click();
        shown();
        QImage picture = preview->PageView()->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        // Ends the modal loop, so that RunQtReport below returns and the collected steps can be
        // compared.
        preview->findChild<QPushButton*>("atePreviewClose")->click();
    });
    RunQtReport(request, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Página 1 de 2 / Página 1 de 2", "Página 2 de 2 / Página 2 de 2",
                        "Página 2 de 2 / Página 2 de 2", "Página 1 de 2 / Página 1 de 2"}));
}

TEST(ReportDesignerDialog, ChangesTitleOrderColumnsAndGroupsAndPreviewsThem) {
    TReportRequest request = Request(5);
    TReportDefinition edited;
    // -1 is no possible page count, so it shows if the lambda did not get that far.
    int previewPages = -1;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "ateReportDesigner");
        dialog->findChild<QLineEdit*>("ateDesignTitle")->setText("Cancelados");
        auto* columns = dialog->findChild<QTableWidget*>("ateDesignColumns");
        // Row numbers are those at the moment of each step. Moving row 1 up swaps the first two
        // columns and leaves row 4, the remark, where it was; after the removal row 0 is still
        // Trecho, whose width is set next.
        columns->setCurrentCell(1, 0); // Trecho before Vôo
        dialog->findChild<QPushButton*>("ateDesignUp")->click();
        columns->setCurrentCell(4, 0); // no remark column
        dialog->findChild<QPushButton*>("ateDesignRemove")->click();
        columns->item(0, 2)->setText("70"); // Trecho wider
        auto* groups = dialog->findChild<QTableWidget*>("ateDesignGroups");
        groups->setCurrentCell(0, 0); // no grouping by date
        dialog->findChild<QPushButton*>("ateDesignRemoveGroup")->click();
        auto* preview = dialog->findChild<QPrintPreviewWidget*>("ateDesignPreview");
        // Has the preview painted again from the edited definition before its pages are counted.
        preview->updatePreview();
        previewPages = preview->pageCount();
        dialog->findChild<QPushButton*>("ateDesignSave")->click();
    });
    ASSERT_TRUE(DesignQtReport(request, edited, nullptr));
    EXPECT_EQ(previewPages, 1);
    EXPECT_EQ(edited.title, "Cancelados");
    std::vector<std::string> fields;
    for (const auto& c : edited.columns)
        fields.push_back(c.field);
    EXPECT_EQ(fields,
              (std::vector<std::string>{"TRECHO", "NRVOO", "DSSITUACAO", "DTHRCANCPV", "SGCLASSE",
                                        "QTTOTPAXAT", "CDSERVICO", "DSSERVICO", "QTSERFATSP"}));
    EXPECT_EQ(edited.columns[0].width, 70);
    // Must hold before groups[0] is read; the company group is the one left after the date group
    // went.
    ASSERT_EQ(edited.groups.size(), 1u);
    EXPECT_EQ(edited.groups[0].field, "CDCIA");
    EXPECT_EQ(edited.sql, request.definition.sql) << "the query is kept";

    // Cancelling gives nothing back.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    TReportDefinition untouched;
    EXPECT_FALSE(DesignQtReport(request, untouched, nullptr));
}

} // namespace
