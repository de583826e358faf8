#pragma once
// The banded layout of a report: a definition and the query's rows laid out on pages.
//
// Bands, from top to bottom of a page: the page header (title, page "n de m", the header lines,
// the column titles), then the bands of the rows in order — a header for each group that
// starts, the detail row, a footer with the totals for each group that ends, the report's
// totals after the last row — and the page footer. A band is never cut between two pages, and
// a group header stays on the page of the first row that follows it.
//
// Laying out runs in two steps, so the first page can be shown at once: the constructor only
// measures bands and finds the page breaks (and the totals); Page() draws one page's items.
// Coordinates are points (1/72 inch) on the page; text is measured with the canvas given,
// which must be the same kind of canvas the pages are painted on.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "module/host/report/report_definition.h"
#include "platform/data/data_packet.h"
#include "platform/ui/graphics.h"

class TCanvas;

// A4 portrait in points, with its margins.
struct TPageSetup {
    int width = 595, height = 842;
    int left = 36, top = 36, right = 36, bottom = 36;
};

struct TReportItem {
    enum class Kind { Text, Rule };
    Kind kind = Kind::Text;
    TRect rect;       // text: the box it is clipped to; rule: the line's box
    int x = 0, y = 0; // text: where it starts
    std::string text;
    int size = 8;
    bool bold = false;
    bool operator==(const TReportItem&) const = default;
};

struct TReportPage {
    int number = 0; // 1-based
    std::vector<TReportItem> items;
};

// Values the band texts can name besides the fields of the rows (query parameters, NOW,
// OPERADOR); names match without regard to case.
using TReportValues = std::map<std::string, Variant>;

class TReportLayout {
public:
    // Raises EReportError when a column or group names a field the rows do not have.
    TReportLayout(const TReportDefinition& definition, const DataPacket& rows, TReportValues values,
                  TCanvas& measure, TPageSetup page = {});

    int PageCount() const { return static_cast<int>(pages_.size()); }
    const TPageSetup& PageSetup() const { return page_; }
    TReportPage Page(int index) const; // 0-based
    // The pages in order. `progress` hears (pages done, page count) after each page; false
    // stops, and the pages laid out so far are returned.
    std::vector<TReportPage> Pages(const std::function<bool(int, int)>& progress = {}) const;

    static void Paint(const TReportPage& page, TCanvas& canvas);

private:
    struct Band {
        enum class Kind { GroupHeader, Detail, GroupFooter, Summary };
        Kind kind;
        int level = 0;   // groups
        int row = 0;     // the row whose fields the band shows
        int totals = -1; // footers: index into totals_
        int height = 0;
        bool keepWithNext = false;
    };
    struct Range {
        int first, end; // bands [first, end)
    };

    void BuildBands();
    void Paginate();
    int LineHeight(int size, bool bold) const;
    std::optional<Variant> Lookup(const std::string& name, int row, int pageNumber) const;
    std::string Expand(const std::string& text, int row, int pageNumber) const;
    void Text(TReportPage& page, const TRect& box, TReportAlign align, const std::string& text,
              int size, bool bold) const;
    TRect Cell(std::size_t column, int top, int bottom) const;
    void TotalsBand(TReportPage& page, int top, const std::string& caption, int totals) const;

    TReportDefinition definition_;
    const DataPacket& rows_;
    TReportValues values_;
    TCanvas& measure_;
    TPageSetup page_;
    std::vector<int> columnField_, groupField_;
    std::vector<int> columnLeft_; // x of each column's left edge
    std::vector<Band> bands_;
    std::vector<std::vector<double>> totals_; // per footer: one value per column
    std::vector<Range> pages_;
    int rowHeight_ = 0, titleHeight_ = 0, headerHeight_ = 0, footerHeight_ = 0;
};
