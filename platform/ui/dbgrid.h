#pragma once
// TDBGrid: the rows of a data source's set in columns.
//
// The grid follows its set: the current row is the set's, and a scroll, load, post or cancel
// closes the cell editor. Typing into a cell (when the grid allows editing, and neither the
// column nor its field is read-only) puts a browsed set into edit and opens the editor with
// the typed text; the editor's text is written into the field when the column or the row is
// left, when Enter is pressed, when the grid is left and when the row is posted. Anything
// typed elsewhere does nothing.
//
// Keys: Tab/Shift+Tab move between columns (with dgTabs; past the last column to the next
// row), Left/Right between columns outside the editor, Up/Down/PgUp/PgDn between rows, Enter
// and F2 open and close the editor, Esc first restores the editor's text and then cancels the
// row's edit, Ins inserts a row, Ctrl+Enter presses the column's ellipsis button, Ctrl+Del
// deletes the row when dgConfirmDelete is off.
//
// Leaving a column writes the editor's text first and then fires OnColExit (which may raise
// to keep the column); OnColEnter fires once the new column is current. Setting SelectedIndex
// from code goes the same way.
#include <functional>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/db_link.h"
#include "platform/ui/dbgrid_columns.h"

class TCanvas;
class TClientDataSet;

using TDBGridOptions = unsigned;
constexpr TDBGridOptions dgEditing = 1;
constexpr TDBGridOptions dgAlwaysShowEditor = 2;
constexpr TDBGridOptions dgTitles = 4;
constexpr TDBGridOptions dgIndicator = 8;
constexpr TDBGridOptions dgColumnResize = 16;
constexpr TDBGridOptions dgColLines = 32;
constexpr TDBGridOptions dgRowLines = 64;
constexpr TDBGridOptions dgTabs = 128;
constexpr TDBGridOptions dgRowSelect = 256;
constexpr TDBGridOptions dgAlwaysShowSelection = 512;
constexpr TDBGridOptions dgConfirmDelete = 1024;
constexpr TDBGridOptions dgCancelOnExit = 2048;
constexpr TDBGridOptions dgDefaultOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize |
                                            dgColLines | dgRowLines | dgTabs | dgConfirmDelete |
                                            dgCancelOnExit;

using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 1;
constexpr TGridDrawState gdFocused = 2;
constexpr TGridDrawState gdFixed = 4;

using TDrawColumnCellEvent = std::function<void(TComponent* sender, const TRect& rect, int dataCol,
                                                TColumn& column, TGridDrawState state)>;

class TDBGrid : public TWinControl {
public:
    static constexpr int IndicatorWidth = 11;

    TDBGrid(TComponent* owner, std::string name);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    TClientDataSet* DataSet() const { return link_.DataSet(); }

    // Columns set by code; without any, one per visible field of the set.
    TDBGridColumns& Columns() { return columns_; }
    const TDBGridColumns& Columns() const { return columns_; }
    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions options);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Paint each cell's text before OnDrawColumnCell runs.
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool value) { defaultDrawing_ = value; }
    TFont& TitleFont() { return titleFont_; }
    int DefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int height);

    int SelectedIndex() const { return selected_; }
    void SetSelectedIndex(int index);
    TField* SelectedField() const;
    void SetSelectedField(TField* field);
    bool EditorMode() const { return editorMode_; }
    void SetEditorMode(bool on);
    const std::string& EditText() const { return editText_; }
    // The current cell can be typed into.
    bool CanEditCell() const;

    // Painting. Canvas() is the canvas of the cell being painted and raises outside painting.
    // Every row is painted with its set showing that row to the fields (without moving the
    // cursor), so OnDrawColumnCell and the fields' display texts see the row being painted;
    // only the current row's cells get the selected and focused states.
    TCanvas& Canvas();
    TRect CellRect(int col, int rowNo) const;
    void PaintCell(TCanvas& canvas, int rowNo, int col);
    void PaintRow(TCanvas& canvas);  // every visible cell of the current row
    void PaintRows(TCanvas& canvas); // every visible cell of every shown row, top to bottom
    void DefaultDrawColumnCell(const TRect& rect, int dataCol, TColumn& column,
                               TGridDrawState state);
    // A cell's display text (or edit text) as its field gives it for that shown row.
    std::string CellText(TColumn& column, int rowNo) const;
    std::string CellEditText(TColumn& column, int rowNo) const;

    TDrawColumnCellEvent OnDrawColumnCell;
    TNotifyEvent OnColEnter, OnColExit, OnEditButtonClick;

    // User operations.
    bool UserSelectColumn(int col);
    bool UserSelectColumn(const std::string& fieldName);
    bool UserSelectRow(int recNo);
    // Select the column and type the text over the cell.
    bool UserEditCell(int col, const std::string& text);
    bool UserEditCell(const std::string& fieldName, const std::string& text);
    bool UserPressEditButton();
    bool UserPickItem(int index); // from the current column's pick list

    void DoExit() override;
    bool WantsDialogKey(int key) const override;

    // Used by the columns.
    void ColumnChanged(TColumn& column);
    void ColumnsChanged();
    void BeforeAddColumn();

protected:
    void DefaultKeyDown(int& key, TShiftState shift) override;
    void DefaultKeyPress(char32_t& key) override;

private:
    int ColumnOf(const std::string& fieldName) const;
    int NextVisible(int from, int step) const;
    void MoveColumn(int to);
    void MoveRow(int distance);
    void CommitEditor();
    void OpenEditor(bool withFieldText);
    void LinkChanged(TField* field);
    void BuildDefaultColumns();
    std::string FieldText(TColumn& column, int rowNo, bool display) const;

    TSourceLink link_;
    TDBGridColumns columns_;
    TDBGridOptions options_ = dgDefaultOptions;
    bool readOnly_ = false, defaultDrawing_ = true;
    TFont titleFont_;
    int rowHeight_ = 18;
    int selected_ = 0;
    bool editorMode_ = false, editModified_ = false;
    std::string editText_;
    bool defaultColumns_ = false, buildingColumns_ = false;
    TCanvas* canvas_ = nullptr;
};
