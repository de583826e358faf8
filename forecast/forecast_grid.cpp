// The forecast grid: its columns, how each cell is painted (quantities right-aligned, red text
// for a cancelled class, the selection colours, the menu cycle's colour), which column can be
// typed into, the class check when the class column is left, the stand-by filter of the crew
// classes and the class search behind the class column's button.
#include <exception>

#include "forecast/forecast_page.h"
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/host/dialogs.h"
#include "module/server_error_rule.h"
#include "platform/data/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

namespace {

// BuildGrid lays out the columns and connects the grid's events to the handlers here. The handlers
// first check that the grid is showing the forecast set, and do nothing when it shows another.
// Kinds 2, 3 and 5 are tested in one place because two rules depend on them: the highlight of the
// selected row and the keys dropped in QTPAXSBY. The class of a row can arrive by typing, checked
// through Vd_Classe on leaving the column, or by the search, which also asks the server for the
// cycle.
bool CrewKind(const std::string& kind) {
    const std::string k = Trim(kind);
    return k == "2" || k == "3" || k == "5";
}

// A decimal colour number, or none.
bool ColourNumber(const std::string& text, TColor& colour) {
    const std::string t = Trim(text);
    // Signs, hexadecimal and blank text are refused, and nine digits at most keep the value within
    // what std::stoul can return. "255" gives 255, while "-1" returns false and leaves colour
    // untouched.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 9)
        return false;
    colour = static_cast<TColor>(std::stoul(t));
    return true;
}

} // namespace

void TForecastPage::BuildGrid() {
    TDBGrid& grid = *frm.dbgPadrao;
    grid.TitleFont().SetColor(clMenuText);
    grid.Font().SetName("MS Sans Serif");
    // The handler paints every cell whole.
    grid.SetDefaultDrawing(false);
    struct Col {
        const char* field;
        int width; // 0: the default
        bool right;
    };
    const Col cols[] = {
        {"SGCLASSE", 57, false},
        {"QTTOTPAXAT", 73, true},
        {"QTPAXSBY", 0, true},
        {"IDCICLO", 45, false},
    };
    for (const Col& c : cols) {
        TColumn& column = grid.Columns().Add();
        column.SetFieldName(c.field);
        if (c.width)
            column.SetWidth(c.width);
        if (c.right) {
            column.Title().SetAlignment(TAlignment::taRightJustify);
            column.SetAlignment(TAlignment::taRightJustify);
        }
    }
    // The indexes follow the order of cols: 0 is SGCLASSE and 3 is IDCICLO. Reordering the table
    // means changing these three lines too.
    grid.Columns()[0].SetReadOnly(true);
    grid.Columns()[3].SetReadOnly(true);
    grid.Columns()[3].Font().SetColor(clWhite);
    // The lambdas capture this, so the page has to live as long as the grid can raise these
    // events.
    grid.OnDrawColumnCell = [this](TComponent* s, const TRect& r, int d, TColumn& c,
                                   TGridDrawState st) { dbgPadraoDrawColumnCell(s, r, d, c, st); };
    grid.OnColEnter = [this](TComponent* s) { dbgPadraoColEnter(s); };
    grid.OnColExit = [this](TComponent* s) { dbgPadraoColExit(s); };
    grid.OnEditButtonClick = [this](TComponent* s) { dbgPadraoEditButtonClick(s); };
}

void TForecastPage::dbgPadraoDrawColumnCell(TComponent*, const TRect& rect, int, TColumn& column,
                                            TGridDrawState state) {
    TDBGrid& grid = *frm.dbgPadrao;
    TClientDataSet* cds = grid.DataSet();
    TField* field = column.Field();
    if (cds != frm.cdsPrevisaoPax || !field)
        return;
    TCanvas& canvas = grid.Canvas();
    const std::string text = field->DisplayText();
    int offset = 2;
    // With default drawing off, the alignment has to be worked out by hand for the two quantity
    // columns. In a column 73 wide, a text of 20 starts at 73 - 20 - 2 = 51. A text that does not
    // fit starts at 2, so its beginning stays visible.
    if (column.FieldName() == "QTTOTPAXAT" || column.FieldName() == "QTPAXSBY") {
        const int width = canvas.TextWidth(text);
        if (width < column.Width())
            offset = column.Width() - width - 2;
    }
    const std::string services = Trim(cds->FieldByName("STSERVICO").AsString());
    // The status is compared with the catalogue's own text, not with a code, so it must match what
    // the server puts in STSERVICO. The selection block below may replace this colour.
    canvas.Font().SetColor(
        services.empty() || services == frm.msgPadrao->Msg("Norm") ? clBlack : RGBColor(255, 0, 0));
    canvas.Brush().Color = clInfoBk;
    canvas.FillRect(rect);
    // Each fill covers the one before, so the last condition that holds decides the background:
    // black for a plain selected row, clHighlight for a cancelled row outside insertion or for a
    // crew kind.
    if (state & gdSelected) {
        canvas.Brush().Color = clBlack;
        canvas.Font().SetColor(clCaptionText);
        canvas.FillRect(rect);
        if (services == frm.msgPadrao->Msg("canc") &&
            frm.dtsPrevPax->State() != TDataSetState::dsInsert) {
            canvas.Brush().Color = clHighlight;
            canvas.Font().SetColor(clCaptionText);
            canvas.FillRect(rect);
        }
        if (CrewKind(cds->FieldByName("IDCLASSE").AsString())) {
            canvas.Brush().Color = clHighlight;
            canvas.Font().SetColor(clCaptionText);
            canvas.FillRect(rect);
        }
    }
    // The text goes after the fills, which would otherwise erase it.
    canvas.TextOut(rect.Left + offset, rect.Top + 2, text);
    // The cycle cell is painted again over what was just drawn, so it shows the cycle's colour
    // even in a selected row. Without a usable number in NRCORCICLO the background is clInfoBk.
    if (column.FieldName() == "IDCICLO") {
        TColor colour = clInfoBk;
        if (!ColourNumber(cds->FieldByName("NRCORCICLO").AsString(), colour))
            colour = clInfoBk;
        canvas.Brush().Color = colour;
        canvas.Font().SetColor(RGBColor(255, 255, 255));
        canvas.FillRect(rect);
        canvas.TextOut(rect.Left + 2, rect.Top + 2, field->Text());
    }
}

void TForecastPage::dbgPadraoColEnter(TComponent*) {
    TDBGrid& grid = *frm.dbgPadrao;
    if (grid.DataSet() != frm.cdsPrevisaoPax)
        return;
    const int current = grid.SelectedIndex();
    for (int i = 0; i < grid.Columns().Count(); ++i) {
        TColumn& column = grid.Columns()[i];
        // The class can be typed only in a row being inserted. Entering the column on an existing
        // row locks it, and entering another column unlocks it again, so the lock is decided anew
        // on every move.
        if (column.FieldName() == "SGCLASSE")
            column.SetReadOnly(i == current && frm.dtsPrevPax->State() != TDataSetState::dsInsert);
    }
}

void TForecastPage::dbgPadraoColExit(TComponent*) {
    TDBGrid& grid = *frm.dbgPadrao;
    if (grid.DataSet() != frm.cdsPrevisaoPax)
        return;
    TField* field = grid.SelectedField();
    // The check runs only while the row is being edited or inserted. Passing false lets the
    // operator leave an empty class without an error.
    if (field && field->FieldName() == "SGCLASSE" && grid.DataSource() &&
        ::Editing(grid.DataSource()->State()))
        Vd_Classe(false);
}

void TForecastPage::FiltraTeclaPrevPax(char32_t& key) {
    TDBGrid& grid = *frm.dbgPadrao;
    TClientDataSet& cds = *frm.cdsPrevisaoPax;
    if (grid.DataSet() != &cds || cds.State() != TDataSetState::dsInsert)
        return;
    TField* field = grid.SelectedField();
    // Setting the key to 0 drops it. For a row of kind "3", typing 5 in QTPAXSBY has no effect,
    // while Enter is let through.
    if (field && field->FieldName() == "QTPAXSBY" && key != U'\r' &&
        CrewKind(cds.FieldByName("IDCLASSE").AsString()))
        key = 0;
}

void TForecastPage::dbgPadraoEditButtonClick(TComponent*) {
    TClientDataSet& cds = *frm.cdsPrevisaoPax;
    if (frm.dbgPadrao->DataSet() != &cds)
        return;
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (!segment)
        return;
    // The calls below take the addresses of these variables, so they must stay alive until the
    // second call has returned.
    Variant branch = segment->CDFILIAL, airline = segment->CDCIA, flight = segment->NRVOO,
            code = segment->CDTRECHO, date = Variant::FromDateTime(segment->DTHRPLAVOOPV);
    {
        // The inner block ends the busy indicator before the search opens and waits for the
        // operator.
        TShowAvi busy(&frm, 1);
        cdsClasseCia->SetData(
            frm.Chama("GetClasseCia", {&branch, &airline, &flight, &code, &date}));
    }
    // Leaving the search without a choice changes nothing in the row.
    if (!Pesquisar(*dtsClasseCia, frm.msgPadrao->Msg("Classe"), false, true))
        return;
    // The class and the zero stand-by are written before the cycle is requested, so they are
    // already in the row if that call fails.
    cds.FieldByName("CDCLASSE").SetAsString(cdsClasseCia->FieldByName("CDCLASSE").AsString());
    cds.FieldByName("SGCLASSE").SetAsString(cdsClasseCia->FieldByName("SGCLASSE").AsString());
    cds.FieldByName("QTPAXSBY").SetAsFloat(0);
    std::string cycle;
    try {
        TShowAvi busy(&frm, 1);
        cycle =
            frm.Chama("RetornaCiclo", {&branch, &airline, &flight, &code, frm.DataPlano(), "",
                                       cdsClasseCia->FieldByName("CDCLASSE").AsString(), "9999"})
                .AsString();
    } catch (...) {
        TServerErrorCall call;
        call.catalog = frm.msgPadrao;
        ApplyServerErrorRule(std::current_exception(), call);
    }
    // Any other answer is the server's message why there is no cycle; shown once.
    if (Utf8Length(cycle) != 4)
        MensErro(cycle);
    // An answer of exactly four characters, such as "0001", is taken as the cycle code. The length
    // counts characters, not bytes.
    cds.FieldByName("CDCICLO").SetAsString(cycle);
}
