/*
 * Shows a TDBGrid in a QTableView while the grid keeps control of its data, painting and editing.
 * The model maps visible columns and dataset rows to Qt indexes, and the delegate has the grid
 * paint each cell through a canvas laid over Qt's painter. Input runs the other way: the adapter
 * turns mouse clicks, Alt+Down and column drags into calls on the grid, and property changes come
 * back through Sync. Dataset rows count from 1 and model rows from 0. The model caches its shape,
 * so Refresh has to run before column widths or the current cell are set.
 */
#include "desktop/grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>

#include "desktop/qt_keys.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/dbgrid.h"

// --- canvas ------------------------------------------------------------------------------

namespace {
QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// A source that cannot be loaded gives a null pixmap, and Draw and StretchDraw then paint nothing.
// For a transparent image the mask hides the pixels that have the transparent colour.
QPixmap Picture(const TBitmap& image) {
    QPixmap pixmap(Q(image.Source()));
    if (!pixmap.isNull() && image.Transparent())
        pixmap.setMask(pixmap.createMaskFromColor(ToQColor(image.TransparentColor())));
    return pixmap;
}
} // namespace

void TQtCanvas::FillRect(const TRect& rect) {
    painter_.fillRect(ToQRect(rect), ToQColor(Brush().Color));
}

void TQtCanvas::TextOut(int x, int y, const std::string& text) {
    QFont font = ToQFont(Font());
    painter_.setFont(font);
    painter_.setPen(ToQColor(Font().Color()));
    QFontMetrics metrics(font);
    // The caller's y is the top of the text, but Qt draws from the baseline: y 10 with an ascent
    // of 12 draws at 22.
    painter_.drawText(QPoint(x, y + metrics.ascent()), Q(text));
}

void TQtCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    painter_.save();
    // Intersecting keeps a clip that is already set, such as the delegate's cell clip, so text
    // cannot spill into a neighbouring cell through a larger rect.
    painter_.setClipRect(ToQRect(rect), Qt::IntersectClip);
    TextOut(x, y, text);
    painter_.restore();
}

// Measures with the same font conversion that TextOut draws with, so widths computed by a drawing
// handler match the painted text.
int TQtCanvas::TextWidth(const std::string& text) {
    return QFontMetrics(ToQFont(Font())).horizontalAdvance(Q(text));
}

int TQtCanvas::TextHeight(const std::string&) {
    return QFontMetrics(ToQFont(Font())).height();
}

void TQtCanvas::Draw(int x, int y, const TBitmap& image) {
    QPixmap pixmap = Picture(image);
    if (!pixmap.isNull())
        painter_.drawPixmap(x, y, pixmap);
}

void TQtCanvas::StretchDraw(const TRect& rect, const TBitmap& image) {
    QPixmap pixmap = Picture(image);
    if (!pixmap.isNull())
        painter_.drawPixmap(ToQRect(rect), pixmap);
}

// --- model -------------------------------------------------------------------------------

TGridModel::TGridModel(TDBGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(&grid) {
    // columns_ and rows_ are the shape Qt has been told about. They may lag behind the grid until
    // Refresh announces a change.
    columns_ = ShownColumns();
    rows_ = ShownRows();
}

// Lists the grid indexes of the visible columns in order. With column 1 of four hidden the result
// is 0, 2, 3, so model column 1 stands for grid column 2.
std::vector<int> TGridModel::ShownColumns() const {
    std::vector<int> shown;
    for (int i = 0; i < grid_->Columns().Count(); ++i)
        if (grid_->Columns()[i].Visible())
            shown.push_back(i);
    return shown;
}

// A missing or closed dataset counts as no rows, which leaves the table with its titles only.
int TGridModel::ShownRows() const {
    TClientDataSet* set = grid_->DataSet();
    return set && set->Active() ? set->RowsShown() : 0;
}

int TGridModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : rows_;
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int TGridModel::GridColumn(int modelColumn) const {
    return modelColumn >= 0 && modelColumn < static_cast<int>(columns_.size())
               ? columns_[modelColumn]
               : -1;
}

// The reverse of GridColumn. A hidden column gives -1, which CurrentIndex turns into an invalid
// index.
int TGridModel::ModelColumn(int gridColumn) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == gridColumn)
            return static_cast<int>(i);
    return -1;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the cached count and the live one, because the dataset can shrink
    // before Refresh has told the view.
    if (!index.isValid() || index.row() >= rows_ || index.row() >= ShownRows())
        return {};
    int col = GridColumn(index.column());
    // The cached column number can likewise be out of range once columns were removed from the
    // grid.
    if (col < 0 || col >= grid_->Columns().Count())
        return {};
    TColumn& column = grid_->Columns()[col];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // Each row's text as its field gives it for that row (format, OnGetText).
        int rowNo = index.row() + 1;
        try {
            return Q(role == Qt::EditRole ? grid_->CellEditText(column, rowNo)
                                          : grid_->CellText(column, rowNo));
        } catch (...) {
            return QString(); // a failing text handler must not unwind through the view
        }
    }
    case Qt::TextAlignmentRole:
        switch (column.Alignment()) {
        case TAlignment::taRightJustify:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case TAlignment::taCenter:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::BackgroundRole:
        return ToQColor(column.Color());
    case Qt::ForegroundRole:
        return ToQColor(column.Font().Color());
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        int col = GridColumn(section);
        if (col < 0)
            return {};
        if (role == Qt::DisplayRole)
            return Q(grid_->Columns()[col].Title().Caption());
        if (role == Qt::TextAlignmentRole) {
            TAlignment a = grid_->Columns()[col].Title().Alignment();
            return QVariant::fromValue((a == TAlignment::taRightJustify ? Qt::AlignRight
                                        : a == TAlignment::taCenter     ? Qt::AlignHCenter
                                                                        : Qt::AlignLeft) |
                                       Qt::AlignVCenter);
        }
        return {};
    }
    if (section < 0 || section >= rows_)
        return {};
    if (role == Qt::DisplayRole) {
        // The indicator: the current row, and whether it is being edited or inserted.
        TClientDataSet* set = grid_->DataSet();
        // RecNo counts from 1, so section 4 is marked when record 5 is current; other rows get an
        // empty indicator.
        if (!set || set->RecNo() != section + 1)
            return QString();
        switch (set->State()) {
        case TDataSetState::dsEdit:
            return QStringLiteral("I");
        case TDataSetState::dsInsert:
            return QStringLiteral("*");
        default:
            return QStringLiteral("▶");
        }
    }
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    int col = GridColumn(index.column());
    // A cell is editable only if the grid, the column and the field all permit it; a column
    // without a field is not.
    if (col >= 0 && (grid_->Options() & dgEditing) && !grid_->ReadOnly()) {
        TColumn& column = grid_->Columns()[col];
        TField* field = column.Field();
        if (!column.ReadOnly() && field && !field->ReadOnly())
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

// Announces changes in the grid to the view. A new shape needs a full reset, which also drops the
// view's current index, so callers run ShowCurrent afterwards. With the same shape only the
// contents are reported as changed.
void TGridModel::Refresh(bool columnsChanged) {
    std::vector<int> columns = ShownColumns();
    int rows = ShownRows();
    if (columnsChanged || columns != columns_ || rows != rows_) {
        // Qt requires the reset to begin before the cached shape changes, so the new values are
        // computed first and stored between the two calls.
        beginResetModel();
        columns_ = std::move(columns);
        rows_ = rows;
        endResetModel();
        return;
    }
    // With no rows or no columns there is no valid index to report. Ten rows and three columns
    // report 0,0 to 9,2.
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1));
    if (rows_ > 0)
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

// --- delegate ----------------------------------------------------------------------------

QRect CellButtonRect(const QRect& cell) {
    int size = std::min(cell.height(), 16);
    return QRect(cell.right() - size + 1, cell.top() + (cell.height() - size) / 2, size, size);
}

namespace {
class TGridDelegate : public QStyledItemDelegate {
public:
    TGridDelegate(TGridModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        TDBGrid& grid = model_.Grid();
        int col = model_.GridColumn(index.column());
        int rowNo = index.row() + 1;
        TClientDataSet* set = grid.DataSet();
        // A repaint can come before Refresh, so the cell is checked against the live dataset
        // before the grid is asked to draw it.
        if (col < 0 || !set || !set->Active() || rowNo > set->RowsShown())
            return;
        TRect at = grid.CellRect(col, rowNo);
        painter->save();
        painter->setClipRect(option.rect);
        // The grid paints at its own cell coordinates. If it puts the cell at 120 and Qt at 95,
        // the shift of -25 brings the drawing to 95. The clip was set before the shift, so it
        // stays on Qt's cell.
        painter->translate(option.rect.left() - at.Left, option.rect.top() - at.Top);
        TQtCanvas canvas(*painter);
        try {
            grid.PaintCell(canvas, rowNo, col);
        } catch (...) {
            // A drawing handler that fails leaves the cell as painted so far.
        }
        painter->restore();

        const bool current = rowNo == set->RecNo() && col == grid.SelectedIndex();
        if (!current)
            return;
        TColumn& column = grid.Columns()[col];
        // Drawn over what PaintCell produced, so the text being typed hides the stored value.
        if (grid.EditorMode()) {
            // The platform's cell editor: its text, a caret at the end.
            painter->save();
            painter->fillRect(option.rect, ToQColor(clWindow));
            painter->setPen(ToQColor(column.Font().Color()));
            painter->setFont(ToQFont(column.Font()));
            QRect text = option.rect.adjusted(2, 0, -2, 0);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, Q(grid.EditText()));
            // The caret stands right after the text: with the cell at 100, an inset of 2 and text
            // 30 pixels wide it is at 132. The font must already be set on the painter for this to
            // match.
            int caret = text.left() + painter->fontMetrics().horizontalAdvance(Q(grid.EditText()));
            painter->drawLine(caret, option.rect.top() + 2, caret, option.rect.bottom() - 2);
            painter->setPen(ToQColor(clWindowText));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
        const bool ellipsis = column.ButtonStyle() == TColumnButtonStyle::cbsEllipsis;
        const bool picks =
            column.ButtonStyle() == TColumnButtonStyle::cbsAuto && column.PickList().Count() > 0;
        // The button comes last and so stays visible on top of the cell editor. An ellipsis style
        // takes precedence over a pick list.
        if (ellipsis || picks) {
            QRect button = CellButtonRect(option.rect);
            painter->save();
            painter->fillRect(button, option.palette.color(QPalette::Button));
            painter->setPen(option.palette.color(QPalette::Mid));
            painter->drawRect(button.adjusted(0, 0, -1, -1));
            painter->setPen(option.palette.color(QPalette::ButtonText));
            painter->drawText(button, Qt::AlignCenter,
                              ellipsis ? QStringLiteral("…") : QStringLiteral("▾"));
            painter->restore();
        }
    }

    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        return nullptr; // typing goes to the grid's own editor
    }

private:
    TGridModel& model_;
};
} // namespace

// --- the view ----------------------------------------------------------------------------

namespace {
// Titles drawn as the grid measures them: its title font, two pixels from the left edge (the
// style's own margins would cut the titles the column widths were made for).
class TTitleHeader : public QHeaderView {
public:
    TTitleHeader(TDBGrid& grid, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), grid_(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override {
        if (!rect.isValid())
            return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = section;
        // The style draws only the section's background and frame; the title is drawn separately
        // below with the grid's font and margins.
        option.text.clear();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        QVariant text = model()->headerData(section, Qt::Horizontal, Qt::DisplayRole);
        QVariant align = model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole);
        painter->save();
        painter->setClipRect(rect);
        painter->setFont(ToQFont(grid_.TitleFont()));
        painter->setPen(ToQColor(grid_.TitleFont().Color()));
        painter->drawText(rect.adjusted(2, 0, -2, 0),
                          align.isValid() ? Qt::Alignment(align.toInt())
                                          : (Qt::AlignLeft | Qt::AlignVCenter),
                          text.toString());
        painter->restore();
    }
    QSize sectionSizeFromContents(int section) const override {
        QSize size = QHeaderView::sectionSizeFromContents(section);
        // The height follows the grid's title font instead of the header's own, with 6 pixels to
        // spare; the width stays as Qt computed it.
        size.setHeight(QFontMetrics(ToQFont(grid_.TitleFont())).height() + 6);
        return size;
    }

private:
    TDBGrid& grid_;
};
} // namespace

TGridAdapter::TGridAdapter(TQtWidgetSet& ws, TDBGrid& grid)
    : TControlAdapter(ws, grid, new QTableView) {
    QTableView* view = View();
    model_ = new TGridModel(grid, this);
    // The header is replaced before it is configured and connected, since the calls below address
    // whatever horizontalHeader returns at that time.
    view->setHorizontalHeader(new TTitleHeader(grid, view));
    view->setModel(model_);
    view->setItemDelegate(new TGridDelegate(*model_, view));
    // Qt's own editing, selection and Tab movement are switched off because the grid keeps its own
    // editor and current cell.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setTabKeyNavigation(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->horizontalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setMinimumSectionSize(4);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setSectionsClickable(false);
    view->verticalHeader()->setMinimumSectionSize(4);
    // Mouse events of a scroll area arrive at its viewport, so the filter has to sit there. The
    // viewport takes no focus itself; eventFilter calls MousePressFocus for that.
    view->viewport()->installEventFilter(this);
    view->viewport()->setFocusPolicy(Qt::NoFocus);
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, this,
                     [this](int section, int, int size) {
                         // The person drags a column's border (the grid allows it).
                         if (syncing_ || !(Grid().Options() & dgColumnResize))
                             return;
                         // Reached only for a drag by the user: ShowColumns raises syncing_ while
                         // it sets widths, which would emit the same signal.
                         int col = model_->GridColumn(section);
                         if (col >= 0) {
                             ++syncing_;
                             // A Qt section is one pixel wider than the grid's column, so a
                             // section of 101 stores 100, and 4 is the least width stored. The
                             // raised syncing_ makes a Columns change arriving meanwhile only
                             // repaint, without a model reset during the drag.
                             Grid().Columns()[col].SetWidth(std::max(4, size - 1));
                             --syncing_;
                         }
                     });
}

TGridAdapter::~TGridAdapter() = default;

QTableView* TGridAdapter::View() const {
    return static_cast<QTableView*>(widget_.data());
}

TDBGrid& TGridAdapter::Grid() const {
    return static_cast<TDBGrid&>(Control());
}

// The order matters: widths are set by model column and need the refreshed model, and the reset
// loses the current index that ShowCurrent puts back.
void TGridAdapter::SyncAll() {
    TControlAdapter::SyncAll();
    ShowOptions();
    model_->Refresh(true);
    ShowColumns();
    ShowCurrent();
}

void TGridAdapter::Sync(TProp prop) {
    TControlAdapter::Sync(prop);
    // The base class handles the common properties first; the rest needs the view and is skipped
    // once that is gone.
    if (!widget_)
        return;
    switch (prop) {
    case TProp::Columns:
        if (syncing_) {
            View()->viewport()->update();
            break;
        }
        model_->Refresh(true);
        ShowColumns();
        ShowCurrent();
        break;
    case TProp::GridData:
        // Not forced, so moving through unchanged rows and columns avoids a reset; the model
        // resets by itself if the shape differs.
        model_->Refresh();
        ShowColumns();
        ShowCurrent();
        View()->viewport()->update();
        break;
    case TProp::Options:
        ShowOptions();
        View()->viewport()->update();
        break;
    case TProp::Bounds:
        // The extra pixel is for the grid line, as with the column widths: a row height of 17
        // becomes a section of 18.
        View()->verticalHeader()->setDefaultSectionSize(Grid().DefaultRowHeight() + 1);
        break;
    case TProp::GridCell:
    case TProp::EditorMode:
    case TProp::ReadOnly:
        ShowCurrent();
        View()->viewport()->update();
        View()->verticalHeader()->viewport()->update();
        break;
    default:
        break;
    }
}

void TGridAdapter::ShowOptions() {
    TDBGrid& grid = Grid();
    QTableView* view = View();
    view->horizontalHeader()->setVisible(grid.Options() & dgTitles);
    view->verticalHeader()->setVisible(grid.Options() & dgIndicator);
    view->verticalHeader()->setFixedWidth(TDBGrid::IndicatorWidth + 5);
    // QTableView has one switch for both directions, so either line option turns on all grid
    // lines.
    view->setShowGrid(grid.Options() & (dgColLines | dgRowLines));
    view->verticalHeader()->setDefaultSectionSize(grid.DefaultRowHeight() + 1);
    view->horizontalHeader()->setSectionResizeMode(
        (grid.Options() & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
}

// Copies the grid's widths to the view, each one pixel wider for the line. syncing_ keeps the
// resulting resize signals from being written back to the grid as user drags.
void TGridAdapter::ShowColumns() {
    ++syncing_;
    TDBGrid& grid = Grid();
    for (int mc = 0; mc < model_->columnCount(); ++mc) {
        int col = model_->GridColumn(mc);
        int width = grid.Columns()[col].Width() + 1;
        if (View()->columnWidth(mc) != width)
            View()->setColumnWidth(mc, width);
    }
    --syncing_;
}

// Invalid when the dataset is missing or closed, when it has no current record, or when the
// selected column is hidden.
QModelIndex TGridAdapter::CurrentIndex() const {
    TClientDataSet* set = Grid().DataSet();
    if (!set || !set->Active() || set->RecNo() <= 0)
        return {};
    return model_->index(set->RecNo() - 1, model_->ModelColumn(Grid().SelectedIndex()));
}

void TGridAdapter::ShowCurrent() {
    QModelIndex current = CurrentIndex();
    if (!current.isValid())
        return;
    // NoUpdate moves the current index without selecting anything; scrollTo then brings the cell
    // into view.
    View()->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    View()->scrollTo(current);
}

// Width and height fall back separately, so a grid with only a width set keeps it and gets a
// height of 160.
QSize TGridAdapter::Preferred() const {
    const TControl& c = Control();
    return QSize(c.Width() > 0 ? c.Width() : 320, c.Height() > 0 ? c.Height() : 160);
}

// Offers the current column's pick list below the current cell and hands the choice to the grid.
// Nothing opens if the list is empty or the cell cannot be edited.
void TGridAdapter::ShowPickList() {
    TDBGrid& grid = Grid();
    int col = grid.SelectedIndex();
    if (col < 0 || col >= grid.Columns().Count())
        return;
    TStringList& picks = grid.Columns()[col].PickList();
    if (picks.Count() == 0 || !grid.CanEditCell())
        return;
    QMenu menu(View());
    menu.setObjectName(Q(grid.Name() + ".picklist"));
    // Each action carries its list position, so two entries with the same text can still be told
    // apart.
    for (int i = 0; i < picks.Count(); ++i)
        menu.addAction(Q(picks[i]))->setData(i);
    QRect cell = View()->visualRect(CurrentIndex());
    // exec waits until the menu closes and returns null if it was dismissed, in which case the
    // cell stays as it is.
    QAction* chosen = menu.exec(View()->viewport()->mapToGlobal(cell.bottomLeft()));
    if (!chosen)
        return;
    int index = chosen->data().toInt();
    User([&grid, index] { grid.UserPickItem(index); });
}

// Alt+Down is taken as handled even if no list opens; other keys go to the base class.
bool TGridAdapter::HandleKey(QKeyEvent* event) {
    if ((event->modifiers() & Qt::AltModifier) && event->key() == Qt::Key_Down) {
        ShowPickList();
        return true;
    }
    return TControlAdapter::HandleKey(event);
}

bool TGridAdapter::eventFilter(QObject* watched, QEvent* event) {
    if (!widget_ || watched != View()->viewport())
        return TControlAdapter::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Presses and releases are consumed here, so QTableView does not start its own
        // current-cell or drag handling with them.
        if (mouse->button() != Qt::LeftButton)
            return true;
        // The calls below can run program code that destroys this adapter, so self is tested
        // before members are used again.
        QPointer<TGridAdapter> self(this);
        if (!MousePressFocus() || !self)
            return true;
        TDBGrid& grid = Grid();
        QModelIndex at = View()->indexAt(mouse->position().toPoint());
        TClientDataSet* set = grid.DataSet();
        if (!at.isValid() || !set)
            return true;
        int rowNo = at.row() + 1;
        int col = model_->GridColumn(at.column());
        // Decided before anything moves: a click on another cell only selects it, while the
        // button, the list and editing need a click on the cell that was already current.
        bool wasCurrent = rowNo == set->RecNo() && col == grid.SelectedIndex();
        if (wasCurrent) {
            TColumn& column = grid.Columns()[col];
            QRect button = CellButtonRect(View()->visualRect(at));
            bool onButton = button.contains(mouse->position().toPoint());
            bool dbl = event->type() == QEvent::MouseButtonDblClick;
            if (column.ButtonStyle() == TColumnButtonStyle::cbsEllipsis && (onButton || dbl)) {
                User([&grid] { grid.UserPressEditButton(); });
                return true;
            }
            if (column.PickList().Count() > 0 && (onButton || dbl)) {
                ShowPickList();
                return true;
            }
            // Without a button or list to serve, a double click opens the editor through the same
            // path as the F2 key.
            if (dbl && !grid.EditorMode() && grid.CanEditCell())
                User([&grid] { grid.UserKey(VK_F2); });
            return true;
        }
        if (rowNo != set->RecNo())
            User([&grid, rowNo] { grid.UserSelectRow(rowNo); });
        // The row goes first, and its handlers may free the adapter, so self is checked before the
        // grid is read again. A click in the current row skips the first step and changes only the
        // column.
        if (self && col >= 0 && col != grid.SelectedIndex())
            User([&grid, col] { grid.UserSelectColumn(col); });
        return true;
    }
    case QEvent::MouseButtonRelease:
        return true;
    default:
        return TControlAdapter::eventFilter(watched, event);
    }
}
