/*
 * Turns the rows into a flat list of bands with known heights, cuts that list into ranges of
 * bands, one per page, and draws a page from its range on request. The constructor does the
 * measuring, the totals and the page breaks, so the page count is known before a page is drawn.
 * Drawing a page yields positioned text and rule items, which are then painted on a canvas. The
 * heights reserved while paginating and the offsets used while drawing must agree; changing one
 * without the other makes bands overlap the footer or leave gaps.
 */
#include "module/host/report/report_layout.h"

#include <algorithm>

#include "module/host/report/report_text.h"
#include "platform/data/text.h"
#include "platform/ui/canvas.h"

namespace {

TReportItem Rule(int left, int top, int right, int bottom) {
    TReportItem item;
    item.kind = TReportItem::Kind::Rule;
    item.rect = Rect(left, top, right, bottom);
    return item;
}

constexpr int cellPad = 2;     // between a cell's edge and its text
constexpr int groupIndent = 8; // per group level

std::string Upper(const std::string& name) {
    return Utf8UpperCase(name);
}

} // namespace

// The definition is copied, but the rows and the measuring canvas are held by reference and must
// outlive the layout, because Page() reads and measures them again.
TReportLayout::TReportLayout(const TReportDefinition& definition, const DataPacket& rows,
                             TReportValues values, TCanvas& measure, TPageSetup page)
    : definition_(definition), rows_(rows), measure_(measure), page_(page) {
    // Keys are stored in upper case because Lookup searches with an upper-case name.
    for (auto& [name, value] : values)
        values_[Upper(name)] = value;
    // Each column starts where the previous one ends: with a left margin of 36 and widths 60 and
    // 100, the columns start at 36 and 96.
    int x = page_.left;
    for (const auto& column : definition_.columns) {
        int index = rows_.FieldIndex(column.field);
        if (index < 0)
            throw EReportError("A coluna '" + column.title + "' mostra o campo '" + column.field +
                               "', que a consulta do relatório não traz.");
        columnField_.push_back(index);
        columnLeft_.push_back(x);
        x += column.width;
    }
    for (const auto& group : definition_.groups) {
        int index = rows_.FieldIndex(group.field);
        if (index < 0)
            throw EReportError("O grupo pelo campo '" + group.field +
                               "' não tem esse campo na consulta do relatório.");
        groupField_.push_back(index);
    }
    rowHeight_ = LineHeight(definition_.fontSize, false) + 2;
    titleHeight_ = LineHeight(definition_.fontSize + 4, true) + 4;
    // Adds up what Page() draws above the bands: the title, the header lines, a gap of 4, the
    // column titles with 2 extra, the rule of 1 and a gap of 3.
    headerHeight_ = titleHeight_ + rowHeight_ * static_cast<int>(definition_.header.size()) + 4 +
                    LineHeight(definition_.fontSize, true) + 2 + 1 + 3;
    footerHeight_ = definition_.footer.empty() ? 0 : 3 + 1 + rowHeight_;
    // The order matters: the bands take their heights from rowHeight_, and Paginate needs the
    // finished bands and the header and footer heights.
    BuildBands();
    Paginate();
}

// Changes the font of the measuring canvas and leaves it changed, so Text sets size and weight
// again before it measures.
int TReportLayout::LineHeight(int size, bool bold) const {
    measure_.Font().SetSize(size);
    measure_.Font().SetBold(bold);
    return measure_.TextHeight("Ág");
}

// Walks the rows once, comparing each with the one before. When a group value changes, the footers
// of the ended groups come first, then the headers of the new ones, then the detail row. Rows are
// not sorted here: a value that returns later in the rows opens a new group.
void TReportLayout::BuildBands() {
    const int groups = static_cast<int>(groupField_.size());
    const int columns = static_cast<int>(columnField_.size());
    const int rowCount = static_cast<int>(rows_.rows.size());
    // One running total per open group and one for the report.
    std::vector<std::vector<double>> running(groups + 1, std::vector<double>(columns, 0.0));
    std::vector<int> openFooter(groups, -1);
    // Count adds one for each row, whatever the value; Sum skips values that are not numeric.
    auto add = [&](std::vector<double>& sums, int row) {
        for (int c = 0; c < columns; ++c) {
            const auto& column = definition_.columns[c];
            const Variant& v = rows_.rows[row].values[columnField_[c]];
            if (column.total == TReportTotal::Count)
                sums[c] += 1;
            else if (column.total == TReportTotal::Sum && v.IsNumeric())
                sums[c] += v.AsDouble();
        }
    };
    // Closes from the innermost group outwards. The totals are copied into totals_ because the
    // running ones are cleared when the group opens again. lastRow is the last row of the ended
    // group, so the footer text shows that group's fields and not those of the next.
    auto close = [&](int fromLevel, int lastRow) {
        for (int level = groups - 1; level >= fromLevel; --level) {
            if (definition_.groups[level].footer.empty())
                continue;
            totals_.push_back(running[level]);
            bands_.push_back({Band::Kind::GroupFooter, level, lastRow,
                              static_cast<int>(totals_.size()) - 1, rowHeight_ + 2, false});
        }
    };
    for (int row = 0; row < rowCount; ++row) {
        // The outermost level whose value differs from the previous row; `groups` means none. A
        // change there also restarts the levels inside it: going from (branch 1, January) to
        // (branch 2, January) gives 0, so the month is closed and reopened although its value is
        // the same.
        int changed = groups;
        if (row == 0)
            changed = 0;
        else
            for (int level = 0; level < groups; ++level)
                if (rows_.rows[row].values[groupField_[level]] !=
                    rows_.rows[row - 1].values[groupField_[level]]) {
                    changed = level;
                    break;
                }
        if (row > 0 && changed < groups)
            close(changed, row - 1);
        for (int level = changed; level < groups; ++level) {
            // The totals are cleared even when the group has no header band, as its footer may
            // still show them.
            std::fill(running[level].begin(), running[level].end(), 0.0);
            if (!definition_.groups[level].header.empty())
                bands_.push_back({Band::Kind::GroupHeader, level, row, -1,
                                  rowHeight_ + (level == 0 ? 4 : 2), true});
        }
        bands_.push_back({Band::Kind::Detail, 0, row, -1, rowHeight_, false});
        // Runs after the clearing above, so the first row of a group counts in the new group. The
        // last index, `groups`, is the report's total, which is never cleared.
        for (int level = 0; level <= groups; ++level)
            add(running[level], row);
    }
    if (rowCount > 0)
        close(0, rowCount - 1);
    // Without rows the summary still appears, with totals of zero and row -1, for which Lookup
    // gives empty field values.
    if (!definition_.totalCaption.empty()) {
        totals_.push_back(running[groups]);
        bands_.push_back({Band::Kind::Summary, 0, std::max(rowCount - 1, -1),
                          static_cast<int>(totals_.size()) - 1, rowHeight_ + 6, false});
    }
}

// Works in the same coordinates as Page(): bands start below the page header and must end above
// the space reserved for the footer.
void TReportLayout::Paginate() {
    const int top = page_.top + headerHeight_;
    const int bottom = page_.height - page_.bottom - footerHeight_;
    const int count = static_cast<int>(bands_.size());
    int y = top, start = 0;
    for (int i = 0; i < count; ++i) {
        // A band kept with the next needs room for the whole chain up to a band that is not.
        int need = 0;
        for (int j = i; j < count; ++j) {
            need += bands_[j].height;
            if (!bands_[j].keepWithNext)
                break;
        }
        // A break needs at least one band already on the page. Without i > start, a chain taller
        // than a whole page would produce a page with no bands; now its first band is placed
        // anyway.
        if (y + need > bottom && i > start) {
            pages_.push_back({start, i});
            start = i;
            y = top;
        }
        y += bands_[i].height;
    }
    // The last page is added without a condition, so a report without bands still has one page
    // with its header and footer.
    pages_.push_back({start, count});
}

// The page names come first, then the given values, then the fields of the row, so a given value
// hides a field of the same name. No value at all means the name is unknown, which differs from an
// empty Variant for a known field without a row.
std::optional<Variant> TReportLayout::Lookup(const std::string& name, int row,
                                             int pageNumber) const {
    std::string key = Upper(name);
    if (key == "PAGE")
        return Variant(pageNumber);
    if (key == "PAGES")
        return Variant(PageCount());
    if (auto it = values_.find(key); it != values_.end())
        return it->second;
    int index = rows_.FieldIndex(name);
    if (index < 0)
        return std::nullopt;
    if (row < 0 || row >= static_cast<int>(rows_.rows.size()))
        return Variant(); // a field of the rows, on a page without rows
    return rows_.rows[row].values[index];
}

std::string TReportLayout::Expand(const std::string& text, int row, int pageNumber) const {
    return ExpandReportText(text,
                            [&](const std::string& name) { return Lookup(name, row, pageNumber); });
}

void TReportLayout::Text(TReportPage& page, const TRect& box, TReportAlign align,
                         const std::string& text, int size, bool bold) const {
    // Cells cut to nothing at the right margin end here, as does a box no wider than its padding.
    if (text.empty() || box.Width() <= 2 * cellPad)
        return;
    measure_.Font().SetSize(size);
    measure_.Font().SetBold(bold);
    int room = std::max(0, box.Width() - 2 * cellPad);
    std::string shown = ElideText(measure_, text, room);
    int width = measure_.TextWidth(shown);
    // For a box from 36 to 96 and a text 20 wide, x is 38 at the left, 74 at the right and 56 in
    // the centre. The width is that of the shortened text, so alignment holds after shortening
    // too.
    int x = box.Left + cellPad;
    if (align == TReportAlign::Right)
        x = box.Right - cellPad - width;
    else if (align == TReportAlign::Center)
        x = box.Left + (box.Width() - width) / 2;
    TReportItem item;
    item.rect = box;
    item.x = x;
    item.y = box.Top + 1;
    item.text = std::move(shown);
    item.size = size;
    item.bold = bold;
    page.items.push_back(std::move(item));
}

// With the default page the right limit is 559: a column at 500 with width 100 becomes 500 to 559,
// and one at 600 becomes an empty box at 559.
TRect TReportLayout::Cell(std::size_t column, int top, int bottom) const {
    // Columns wider than the page are cut at its right margin (and those past it are empty).
    const int right = page_.width - page_.right;
    const int left = std::min(columnLeft_[column], right);
    return Rect(left, top, std::min(left + definition_.columns[column].width, right), bottom);
}

void TReportLayout::TotalsBand(TReportPage& page, int top, const std::string& caption,
                               int totals) const {
    const int size = definition_.fontSize;
    const int columns = static_cast<int>(columnField_.size());
    int firstTotal = columns;
    for (int c = 0; c < columns; ++c)
        if (definition_.columns[c].total != TReportTotal::None) {
            firstTotal = c;
            break;
        }
    // The caption ends where the first column with a total begins, so the two do not overlap. With
    // no such column it runs to the right margin.
    int captionRight = std::min(firstTotal < columns ? columnLeft_[firstTotal] : page_.width,
                                page_.width - page_.right);
    Text(page, Rect(page_.left, top, captionRight, top + rowHeight_), TReportAlign::Left, caption,
         size, true);
    for (int c = firstTotal; c < columns; ++c) {
        const auto& column = definition_.columns[c];
        if (column.total == TReportTotal::None)
            continue;
        double value = totals_[totals][c];
        // A count is shown as a whole number, because the column's own format is meant for its
        // values and may be a date format.
        std::string text = column.total == TReportTotal::Count
                               ? FormatReportValue(Variant(value), "0")
                               : FormatReportValue(Variant(value), column.format);
        Text(page, Cell(c, top, top + rowHeight_), column.align, text, size, true);
    }
}

TReportPage TReportLayout::Page(int index) const {
    // An index outside the pages makes at() throw std::out_of_range.
    const Range range = pages_.at(index);
    TReportPage page;
    page.number = index + 1;
    const int size = definition_.fontSize;
    const int left = page_.left, right = page_.width - page_.right;
    // Field names in the page header and footer refer to the row of the page's first band. On a
    // page that opens with a group footer, that is the last row of the ended group. -1 stands for
    // a page without bands.
    const int firstRow = range.first < range.end ? bands_[range.first].row : -1;

    // Page header.
    int y = page_.top;
    Text(page, Rect(left, y, right, y + titleHeight_), TReportAlign::Left, definition_.title,
         size + 4, true);
    // Shares the title's box, with the title at the left and the page number at the right.
    Text(page, Rect(left, y, right, y + titleHeight_), TReportAlign::Right,
         Expand(definition_.pageNumber, firstRow, page.number), size, false);
    y += titleHeight_;
    for (const auto& line : definition_.header) {
        Text(page, Rect(left, y, right, y + rowHeight_), TReportAlign::Left,
             Expand(line, firstRow, page.number), size, false);
        y += rowHeight_;
    }
    y += 4;
    int titleLine = LineHeight(size, true) + 2;
    for (std::size_t c = 0; c < definition_.columns.size(); ++c) {
        const auto& column = definition_.columns[c];
        Text(page, Cell(c, y, y + titleLine), column.align, column.title, size, true);
    }
    y += titleLine;
    page.items.push_back(Rule(left, y, right, y + 1));
    // Restarts at the height Paginate counted from, so the bands fall where the page breaks
    // assumed.
    y = page_.top + headerHeight_;

    // The bands of the page.
    for (int b = range.first; b < range.end; ++b) {
        const Band& band = bands_[b];
        switch (band.kind) {
        case Band::Kind::GroupHeader: {
            // Puts the text at the bottom of the band, so the extra height, 4 for the outermost
            // level and 2 for the others, separates it from the band above.
            int top = y + band.height - rowHeight_;
            Text(page, Rect(left + band.level * groupIndent, top, right, top + rowHeight_),
                 TReportAlign::Left, Expand(definition_.groups[band.level].header, band.row, 0),
                 size, true);
            break;
        }
        case Band::Kind::Detail:
            for (std::size_t c = 0; c < definition_.columns.size(); ++c) {
                const auto& column = definition_.columns[c];
                Text(page, Cell(c, y, y + rowHeight_), column.align,
                     FormatReportValue(rows_.rows[band.row].values[columnField_[c]], column.format),
                     size, false);
            }
            break;
        case Band::Kind::GroupFooter:
            // The band is 2 higher than the text row, which leaves 1 above and 1 below.
            TotalsBand(page, y + 1, Expand(definition_.groups[band.level].footer, band.row, 0),
                       band.totals);
            break;
        case Band::Kind::Summary:
            // Fills the 6 extra points of the band: the rule lies at 2 to 3, the text starts at 5,
            // and 1 is left below.
            page.items.push_back(Rule(left, y + 2, right, y + 3));
            TotalsBand(page, y + 5, Expand(definition_.totalCaption, band.row, 0), band.totals);
            break;
        }
        y += band.height;
    }

    // Page footer.
    if (footerHeight_ > 0) {
        // The footer is placed from the bottom of the page, not after the last band, so it stands
        // at the same height on a short page.
        int top = page_.height - page_.bottom - footerHeight_;
        page.items.push_back(Rule(left, top + 3, right, top + 4));
        Text(page, Rect(left, top + 4, right, top + 4 + rowHeight_), TReportAlign::Left,
             Expand(definition_.footer, firstRow, page.number), size, false);
    }
    return page;
}

std::vector<TReportPage> TReportLayout::Pages(const std::function<bool(int, int)>& progress) const {
    std::vector<TReportPage> pages;
    for (int i = 0; i < PageCount(); ++i) {
        pages.push_back(Page(i));
        // The page is already in the list when progress is asked, so a refusal at the first call
        // still returns one page.
        if (progress && !progress(i + 1, PageCount()))
            break;
    }
    return pages;
}

// Brush and font are set for each item, so the result does not depend on the state the canvas
// arrives in.
void TReportLayout::Paint(const TReportPage& page, TCanvas& canvas) {
    for (const auto& item : page.items) {
        if (item.kind == TReportItem::Kind::Rule) {
            canvas.Brush().Color = clBlack;
            canvas.FillRect(item.rect);
            continue;
        }
        canvas.Font().SetSize(item.size);
        canvas.Font().SetBold(item.bold);
        canvas.Font().SetColor(clBlack);
        canvas.TextRect(item.rect, item.x, item.y, item.text);
    }
}
