// The cancelled flight plans report at 10,000 rows: the layout headless (page breaks alone,
// then the first page, then every page), the same with Qt's font metrics, the PDF written, the
// first page of our preview, and Qt's print preview widget filled.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "desktop/report_canvas.h"
#include "desktop/report_output.h"
#include "desktop/report_preview.h"
#include "module/host/report/report_layout.h"
#include "platform/data/datetime.h"
#include "platform/ui/canvas.h"

namespace {

// The shipped definition over `count` rows: ten days, three airlines a day, one service row
// per class of each cancelled plan, remarks of every length.
const TReportRequest& Request(int count) {
    // Requests are kept by row count, so the benchmarks share one and do not build the rows again
    // each time the library calls them. A std::map does not move its elements when it grows, so
    // the references handed out stay valid.
    static std::map<int, TReportRequest> made;
    auto it = made.find(count);
    if (it != made.end())
        return it->second;
    TReportRequest r;
    std::ifstream in(std::string(ATE_SOURCE_DIR) + "/reports/Ate015.json");
    std::stringstream text;
    text << in.rdbuf();
    r.definition = ParseReportDefinition(text.str());
    r.hasDefinition = true;
    // The values of each row below are given by position, so they must follow this order of
    // fields: a field added here needs a value at the same place there.
    r.rows.fields = {{"DTHRPLAVOOPV", FieldKind::DateTime}, {"CDCIA", FieldKind::Text, 4},
                     {"SGCIA", FieldKind::Text, 5},         {"NMCIA", FieldKind::Text, 50},
                     {"NMFILIAL", FieldKind::Text, 30},     {"NRVOO", FieldKind::Text, 5},
                     {"CDTRECHO", FieldKind::Text, 4},      {"TRECHO", FieldKind::Text, 11},
                     {"DSSITUACAO", FieldKind::Text, 20},   {"DTHRCANCPV", FieldKind::DateTime},
                     {"TXOBSUSRPV", FieldKind::Text, 400},  {"SGCLASSE", FieldKind::Text, 5},
                     {"QTTOTPAXAT", FieldKind::Number},     {"CDSERVICO", FieldKind::Text, 10},
                     {"DSSERVICO", FieldKind::Text, 50},    {"QTSERFATSP", FieldKind::Number}};
    const char* airlines[][3] = {{"0001", "AD", "Azul Linhas Aéreas"},
                                 {"0002", "G3", "Gol Linhas Aéreas"},
                                 {"0003", "LA", "Latam Airlines Brasil"}};
    const char* remarks[] = {"", "Embarque pela ponte 5.",
                             "Cliente pediu reforço de gelo no galley dianteiro e dietas "
                             "especiais confirmadas com a companhia."};
    const TDateTime day = EncodeDate(2026, 12, 1);
    for (int i = 0; i < count; ++i) {
        // Keeps the rows sorted by day and then by airline, in unbroken runs. With 10,000 rows a
        // day takes 1,000 of them, and the airline changes about every 333: row 333 gives 333 * 30
        // / 10000 = 0, row 334 gives 1, and row 1000 starts the next day at 3 % 3 = 0 again.
        int d = i * 10 / count, a = (i * 30 / count) % 3;
        // Three rows in a row share a flight number: rows 0, 1 and 2 are flight 1000, with class C
        // once and Y twice, and services S001 to S003. The last of 10,000 rows gets flight 4333.
        // An empty remark is stored as a null, not as an empty string, and the cancellation is at
        // 9:30 on the day before the flight.
        r.rows.rows.push_back(
            {RowStatus::Unmodified,
             {Variant::FromDateTime(day + d), airlines[a][0], airlines[a][1], airlines[a][2],
              "Recife", std::to_string(1000 + i / 3), "01", "REC-SSA",
              i % 7 == 0 ? "Canc.c/ cobrança" : "Cancelado",
              Variant::FromDateTime(day + d - 1 + EncodeTime(9, 30)),
              remarks[i % 3][0] ? Variant(remarks[i % 3]) : Variant(), i % 3 ? "Y" : "C",
              120.0 + i % 50, "S00" + std::to_string(1 + i % 3), "Refeição quente", 120.0 + i % 50},
             {}});
    }
    // The period matches the rows: d runs from 0 to 9, so day + 9 is the last day that has any. A
    // fixed NOW keeps the report the same from run to run.
    r.values = {{"P_CDFILIAL", "0001"},
                {"DTINIPV", Variant::FromDateTime(day)},
                {"DTFINPV", Variant::FromDateTime(day + 9)},
                {"NOW", Variant::FromDateTime(day + 10)},
                {"OPERADOR", "ANA"}};
    return made.emplace(count, std::move(r)).first->second;
}

// The request and the canvas are made before the loop, so their cost is not timed. The layout is
// built anew in each iteration, so nothing worked out in one is reused in the next. DoNotOptimize
// keeps the compiler from dropping a result that nobody reads.
void BM_PageBreaks(benchmark::State& state) {
    const TReportRequest& r = Request(static_cast<int>(state.range(0)));
    THeadlessCanvas measure;
    for (auto _ : state) {
        TReportLayout layout(r.definition, r.rows, r.values, measure);
        benchmark::DoNotOptimize(layout.PageCount());
    }
}

// Building the layout is part of the time here as well, so this figure can be compared directly
// with BM_PageBreaks.
void BM_FirstPage(benchmark::State& state) {
    const TReportRequest& r = Request(static_cast<int>(state.range(0)));
    THeadlessCanvas measure;
    for (auto _ : state) {
        TReportLayout layout(r.definition, r.rows, r.values, measure);
        TReportPage page = layout.Page(0);
        benchmark::DoNotOptimize(page.items.data());
    }
}

void BM_AllPages(benchmark::State& state) {
    const TReportRequest& r = Request(static_cast<int>(state.range(0)));
    THeadlessCanvas measure;
    int pages = 0;
    for (auto _ : state) {
        TReportLayout layout(r.definition, r.rows, r.values, measure);
        pages = static_cast<int>(layout.Pages().size());
    }
    // Set once, after the timed loop. Each iteration lays out the same rows, so the last count
    // stands for all of them.
    state.counters["pages"] = pages;
}

// The steps are those of BM_FirstPage with another canvas, so the difference between the two
// figures is the cost of measuring with Qt. Change both together. Fonts in Qt need the application
// object that main creates first.
void BM_QtFirstPage(benchmark::State& state) {
    const TReportRequest& r = Request(static_cast<int>(state.range(0)));
    TReportQtCanvas measure;
    for (auto _ : state) {
        TReportLayout layout(r.definition, r.rows, r.values, measure);
        TReportPage page = layout.Page(0);
        benchmark::DoNotOptimize(page.items.data());
    }
}

void BM_QtAllPages(benchmark::State& state) {
    const TReportRequest& r = Request(static_cast<int>(state.range(0)));
    TReportQtCanvas measure;
    int pages = 0;
    for (auto _ : state) {
        TReportLayout layout(r.definition, r.rows, r.values, measure);
        pages = static_cast<int>(layout.Pages().size());
    }
    state.counters["pages"] = pages;
}

void BM_WritePdf(benchmark::State& state) {
    const TReportRequest& r = Request(static_cast<int>(state.range(0)));
    // The process id in the name keeps two benchmarks running at once from writing to the same
    // file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("ate_bench_report_" + std::to_string(::getpid()) + ".pdf"))
                           .string();
    for (auto _ : state)
        WriteReportPdf(r, QString::fromStdString(path));
    // Each iteration writes to the same path, so this is the size of the last PDF. It has to be
    // read before the file is removed.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

// What the person waits for in our preview: the page breaks, then the first page laid out
// and painted.
void BM_PreviewFirstPage(benchmark::State& state) {
    const TReportRequest& r = Request(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Built and destroyed inside the loop, so each iteration pays for opening the preview from
        // nothing.
        TReportPreview preview(r);
        // The size has to be set before the grab, which renders the widget as large as it is,
        // without a window being shown.
        preview.resize(760, 980);
        QImage shown = preview.PageView()->grab().toImage();
        benchmark::DoNotOptimize(shown.bits());
    }
}

// The same in Qt's print preview widget, which asks for every page before it shows one.
void BM_PreviewFilled(benchmark::State& state) {
    const TReportRequest& r = Request(static_cast<int>(state.range(0)));
    // Declared before the preview, which holds a pointer to it, so that it is destroyed after it.
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&printer);
    // The widget does not know the report: it emits paintRequested when it needs the pages, and
    // this paints them all. Without the connection the preview would have nothing to show.
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* p) { PaintReport(r, *p); });
    for (auto _ : state) {
        // Emits paintRequested again, so each iteration repeats the whole painting on the same
        // widget. Creating the widget is not timed.
        preview.updatePreview();
        benchmark::DoNotOptimize(preview.pageCount());
    }
    state.counters["pages"] = preview.pageCount();
}

// The argument is the number of rows, which each function reads with state.range(0). As they all
// pass 10000, they work on the same cached request; another number would build a second one.
BENCHMARK(BM_PageBreaks)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPage)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllPages)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtFirstPage)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtAllPages)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePdf)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewFirstPage)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewFilled)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, whose constructor picks the platform plugin. Offscreen lets
    // the benchmark run without a display; a value already set by the person is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of argc and argv, so that benchmark::Initialize sees what is
    // left. It must exist before any font, widget or printer is used.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
