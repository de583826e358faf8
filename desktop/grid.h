#pragma once
// TDBGrid in Qt: a QTableView over a table model of the grid's columns and its set's rows.
// Cells are painted by the grid itself (TDBGrid::PaintCell, which runs OnDrawColumnCell) on a
// QPainter canvas; typing, keys, the cell editor, pick lists and the ellipsis button stay the
// platform's, so every key handler of the screen sees what the person typed.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

#include "desktop/adapter.h"
#include "platform/ui/canvas.h"

class QPainter;
class QTableView;
class TDBGrid;

// The canvas cells are painted on.
class TQtCanvas : public TCanvas {
public:
    explicit TQtCanvas(QPainter& painter) : painter_(painter) {}
    void FillRect(const TRect& rect) override;
    void TextOut(int x, int y, const std::string& text) override;
    void TextRect(const TRect& rect, int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void Draw(int x, int y, const TBitmap& image) override;
    void StretchDraw(const TRect& rect, const TBitmap& image) override;

private:
    QPainter& painter_;
};

class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TDBGrid& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The grid's rows or columns changed: a reset when their number did, else new data.
    void Refresh(bool columnsChanged = false);
    int GridColumn(int modelColumn) const;
    int ModelColumn(int gridColumn) const; // -1 when hidden
    TDBGrid& Grid() const { return *grid_; }

private:
    std::vector<int> ShownColumns() const;
    int ShownRows() const;
    TDBGrid* grid_;
    std::vector<int> columns_; // grid column of each model column
    int rows_ = 0;
};

class TGridAdapter : public TControlAdapter {
public:
    TGridAdapter(TQtWidgetSet& ws, TDBGrid& grid);
    ~TGridAdapter() override;

    void Sync(TProp prop) override;
    void SyncAll() override;
    QSize Preferred() const override;
    QTableView* View() const;
    TGridModel* Model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool HandleKey(QKeyEvent* event) override;

private:
    TDBGrid& Grid() const;
    void ShowColumns();
    void ShowOptions();
    void ShowCurrent();
    void ShowPickList();
    QModelIndex CurrentIndex() const;
    TGridModel* model_ = nullptr;
};

// Where the grid draws the buttons of the current cell (view coordinates).
QRect CellButtonRect(const QRect& cell);
