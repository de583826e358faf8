// The services grid: how a cell is painted (situation texts and row colours, right-aligned
// numbers, the special service's picture), the unit prices' key filter, leaving the code
// column, and the three searches the code column opens.
#include <cctype>

#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/host/dialogs.h"
#include "module/server_error_rule.h"
#include "platform/ui/canvas.h"
#include "platform/ui/keys.h"
#include "services/services_page.h"

namespace {

// Draws each cell of the services grid from the record the plan's services set stands on, and
// turns the grid's keys, button and column exits into searches. Leaving the code column, its
// button and the Ctrl shortcuts all pass through NaColunaDoCodigo, so they act only while a row is
// being changed in that column. A search takes its key from the selected segment, loads a result
// set through frm.Chama, lets the operator choose in Pesquisar and copies values into the row only
// after a choice. The catalog searches share frm.cdsPesqCadServico, so each load replaces the one
// before.
bool RightAligned(const std::string& field) {
    for (const char* f : {"QTSERFATSP", "QTATUAPRODSP", "QTSESOLICSP", "QTSERVFIXSP", "QTSESBYPRSP",
                          "QTCORTSERVSP", "VRPRURESESP", "VRPRUDOLSESP", "VRPRUSBYSP"})
        if (SameText(field, f))
            return true;
    return false;
}

struct TSituacao {
    // The text beside the code is a key of the message catalog, not the words shown: the painter
    // passes it to Msg.
    char code;
    const char* text;
    TColor colour;
};
constexpr TSituacao situacoes[] = {
    {'1', "Pe", clBlue}, {'2', "At", clGreen}, {'3', "Ca", clRed}, {'4', "Tr", clMaroon}};

// Only the first character counts, so "3" and "3x" both give the red entry. An empty value or a
// code outside the table gives nullptr, and callers must test for it.
const TSituacao* Situacao(const std::string& value) {
    if (value.empty())
        return nullptr;
    for (const TSituacao& s : situacoes)
        if (s.code == value[0])
            return &s;
    return nullptr;
}

} // namespace

void TServicesPage::dbgServPlanoLogDrawColumnCell(TComponent*, const TRect& rect, int,
                                                  TColumn& column, TGridDrawState state) {
    try {
        TClientDataSet& cds = *frm.cdsServPlano;
        TCanvas& canvas = dbgServPlanoLog->Canvas();
        TField* field = column.Field();
        std::string text = field ? field->DisplayText() : std::string();
        // A right-aligned text ends 2 pixels before the cell's edge: width 61 and text 40 start at
        // 61 - 40 - 2 = 19. The measure is taken before the situation text is swapped in below,
        // which works because IDSITSERSP is not in the right-aligned list and starts at 2.
        const int offset =
            RightAligned(column.FieldName()) ? column.Width() - canvas.TextWidth(text) - 2 : 2;
        const TSituacao* situation = Situacao(cds.FieldByName("IDSITSERSP").AsString());
        canvas.Font().SetColor(situation ? situation->colour : clBlack);
        canvas.Brush().Color = clInfoBk;
        canvas.FillRect(rect);
        // Selected as the grid shows a selection: the current cell of the focused grid.
        const bool selected =
            (state & gdSelected) &&
            ((state & gdFocused) || (dbgServPlanoLog->Options() & dgAlwaysShowSelection));
        if (selected) {
            canvas.Brush().Color = clHighlight;
            canvas.FillRect(rect);
            canvas.Font().SetColor(clCaptionText);
        }
        const bool situationColumn = SameText(column.FieldName(), "IDSITSERSP");
        if (situationColumn && field && !field->IsNull())
            text = situation ? frm.msgPadrao->Msg(situation->text) : std::string();
        canvas.TextOut(rect.Left + offset, rect.Top + 2, text);
        if (situationColumn && cds.FieldByName("IDSERVESP").AsString() == "2") {
            // This second fill wipes the situation text just drawn. It uses the brush still set,
            // so a selected cell keeps its highlight behind the picture, which is 16 pixels wide.
            canvas.FillRect(rect);
            TBitmap picture = frm.imgObserv->Picture();
            picture.SetTransparent(true);
            picture.SetTransparentColor(clOlive);
            canvas.StretchDraw({rect.Left + 1, rect.Top, rect.Left + 17, rect.Bottom}, picture);
        }
    } catch (const std::exception&) {
        // A cell that cannot be painted is left as it is.
    }
}

void TServicesPage::dbgServPlanoLogKeyPress(TComponent*, char32_t& key) {
    TField* field = dbgServPlanoLog->SelectedField();
    // Only a field with an odd tag is filtered: RoomFormCreate gives the unit prices tag 1, while
    // a field left at tag 0 takes every key.
    if (!field || field->Tag() % 2 == 0)
        return;
    if (key == 9 || key == 13 || (key >= 37 && key <= 40))
        return;
    key = 0;
}

bool TServicesPage::NaColunaDoCodigo() const {
    TField* field = dbgServPlanoLog->SelectedField();
    return frm.cdsServPlano->Editing() && field && SameText(field->FieldName(), "CDARVSERV");
}

void TServicesPage::dbgServPlanoLogColExit(TComponent*) {
    if (NaColunaDoCodigo())
        Vd_CdServico(false);
}

void TServicesPage::dbgServPlanoLogEditButtonClick(TComponent*) {
    if (!NaColunaDoCodigo())
        return;
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (!segment)
        return;
    // The call takes the addresses of these, so they must be named locals that live until it
    // returns.
    Variant airline = segment->CDCIA, flight = segment->NRVOO, code = segment->CDTRECHO;
    {
        // The inner block destroys busy before Pesquisar opens.
        TShowAvi busy(&frm, 1);
        frm.cdsPesqCadServico->SetData(
            frm.Chama("GetPesqCadServ",
                      {&airline, "", "", frm.medFilial->Text(), frm.DataPlano(), &flight, &code}));
    }
    if (Pesquisar(*dtsPesqCadServico, frm.msgPadrao->Msg("servico")))
        Joga_Valores_Cad();
}

void TServicesPage::dbgServPlanoLogKeyDown(TComponent*, int& key, TShiftState shift) {
    if (!NaColunaDoCodigo() || !(shift & ssCtrl) || (shift & (ssShift | ssAlt)))
        return;
    const int letter = std::toupper(key);
    if (letter != 'E' && letter != 'S')
        return;
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (!segment)
        return;
    TClientDataSet& cds = *frm.cdsServPlano;
    Variant branch = segment->CDFILIAL, airline = segment->CDCIA, flight = segment->NRVOO,
            code = segment->CDTRECHO, date = Variant::FromDateTime(segment->DTHRPLAVOOPV);
    if (letter == 'E') {
        // Kept so that a search without a choice can reload the catalog set for the code the row
        // already had; otherwise the set would still hold this search's answer.
        Variant kept = cds.FieldByName("CDARVSERV").AsString();
        {
            TShowAvi busy(&frm, 1);
            frm.cdsPesqCadServico->SetData(
                frm.Chama("GetPesqCadServ", {&airline, "", "2", frm.medFilial->Text(),
                                             frm.DataPlano(), &flight, &code}));
        }
        if (Pesquisar(*dtsPesqCadServico,
                      frm.msgPadrao->Msg("Serv_Esp") + "|" + frm.msgPadrao->Msg("nao_serv"))) {
            Joga_Valores_Cad();
            MostraPassageiro();
        } else {
            TShowAvi busy(&frm, 1);
            frm.cdsPesqCadServico->SetData(
                frm.Chama("GetPesqCadServ", {&airline, &kept, "", frm.medFilial->Text(),
                                             frm.DataPlano(), &flight, &code}));
        }
        return;
    }
    try {
        TShowAvi busy(&frm, 1);
        cdsPesqSerVoo->SetData(
            frm.Chama("GetPesqSerVoo", {&branch, &airline, &flight, &code, frm.DataPlano()}));
    } catch (...) {
        TServerErrorCall rule;
        rule.catalog = frm.msgPadrao;
        ApplyServerErrorRule(std::current_exception(), rule);
    }
    if (!Pesquisar(*dtsPesqSerVoo,
                   frm.msgPadrao->Msg("Serv_Voo") + "|" + frm.msgPadrao->Msg("SERV_VAZIO")))
        return;
    {
        // The chosen row's CDSERVICO is looked up in the catalog first, so that
        // frm.cdsPesqCadServico holds the answer for that service when Joga_Valores_Serv runs.
        TShowAvi busy(&frm, 1);
        frm.cdsPesqCadServico->SetData(frm.Chama(
            "GetPesqCadServ", {&airline, cdsPesqSerVoo->FieldByName("CDSERVICO").AsString(), "",
                               frm.medFilial->Text(), frm.DataPlano(), &flight, &code}));
    }
    Joga_Valores_Serv();
}
