/*
 * Keeps the selected column, the cell editor and the painting of a grid whose current row is the
 * cursor of its data set. Notices of the set arrive through the link's callbacks and rebuild
 * default columns, close the editor or write its text. Keys, code and user operations meet in
 * MoveColumn, MoveRow and CommitEditor, which write pending text before the column or row changes.
 * editorMode_ says that the editor is open, editModified_ that editText_ has yet to reach the
 * field. Painting lends the grid a canvas for one cell at a time and lets the fields read the
 * painted row meanwhile.
 */
#include "platform/ui/dbgrid.h"

#include <algorithm>

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/text.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/form.h"
#include "platform/ui/ui_errors.h"

TDBGrid::TDBGrid(TComponent* owner, std::string name)
    : TWinControl(owner, std::move(name)), columns_(*this) {
    SetColor(clWindow);
    titleFont_.OnChange = [this] { Changed(TProp::Columns); };
    link_.Changed = [this](TField* field) { LinkChanged(field); };
    link_.EditingChanged_ = [this] {
        // Outside edit state there is no row buffer to write to, so the editor closes and whatever
        // it still holds is dropped.
        if (!link_.Editing()) {
            editorMode_ = editModified_ = false;
            Changed(TProp::EditorMode);
        }
    };
    link_.UpdateData_ = [this] { CommitEditor(); };
}

// The widget set lets go of the grid while its columns still exist: its view may still read
// their titles while it is taken down.
TDBGrid::~TDBGrid() {
    Application->WidgetSet().ComponentDestroyed(*this);
}

void TDBGrid::SetOptions(TDBGridOptions options) {
    if (options_ == options)
        return;
    options_ = options;
    // No cell may stay open without dgEditing; text not yet written is dropped, not committed.
    if (!(options_ & dgEditing))
        editorMode_ = editModified_ = false;
    Changed(TProp::Options);
}

void TDBGrid::SetReadOnly(bool readOnly) {
    if (readOnly_ == readOnly)
        return;
    readOnly_ = readOnly;
    Changed(TProp::ReadOnly);
}

void TDBGrid::SetDefaultRowHeight(int height) {
    rowHeight_ = height;
    Changed(TProp::Bounds);
}

// --- columns ----------------------------------------------------------------------------

void TDBGrid::BeforeAddColumn() {
    // BuildDefaultColumns adds its columns through the same Add, and buildingColumns_ keeps those
    // from counting as columns set by code.
    if (buildingColumns_ || !defaultColumns_)
        return;
    // The first column set by code replaces the ones made from the fields.
    defaultColumns_ = false;
    columns_.columns_.clear();
}

// Each rebuild destroys the default TColumn objects and makes new ones, so a reference to one must
// not be kept across a notice of the set.
void TDBGrid::BuildDefaultColumns() {
    TClientDataSet* set = DataSet();
    if (!set || !set->Active())
        return;
    // Columns set by code stay as they are; an empty list is filled even if code emptied it.
    if (columns_.Count() > 0 && !defaultColumns_)
        return;
    buildingColumns_ = true;
    columns_.columns_.clear();
    for (int i = 0; i < set->FieldCount(); ++i) {
        TField& field = set->Fields(i);
        if (!field.Visible())
            continue;
        columns_.Add().SetFieldName(field.FieldName());
    }
    buildingColumns_ = false;
    defaultColumns_ = true;
}

void TDBGrid::ColumnChanged(TColumn&) {
    Changed(TProp::Columns);
}

void TDBGrid::ColumnsChanged() {
    // Keeps the selection inside the list: with index 4 selected and four columns left, it becomes
    // 3. With no columns it is 0, which names no column, so users of selected_ still compare it
    // with Count().
    if (selected_ >= columns_.Count())
        selected_ = std::max(0, columns_.Count() - 1);
    Changed(TProp::Columns);
}

int TDBGrid::ColumnOf(const std::string& fieldName) const {
    for (int i = 0; i < columns_.Count(); ++i)
        if (SameText(columns_[i].FieldName(), fieldName))
            return i;
    return -1;
}

// The search starts one step beyond `from`, so -1 with step 1 finds the first visible column and
// Count() with step -1 the last. If column 1 of three is hidden, going right from 0 gives 2, and
// from 2 gives -1.
int TDBGrid::NextVisible(int from, int step) const {
    for (int i = from + step; i >= 0 && i < columns_.Count(); i += step)
        if (columns_[i].Visible())
            return i;
    return -1;
}

TField* TDBGrid::SelectedField() const {
    return selected_ >= 0 && selected_ < columns_.Count() ? columns_[selected_].Field() : nullptr;
}

void TDBGrid::SetSelectedField(TField* field) {
    if (!field)
        return;
    // The field is matched by name, not by address; one without a column leaves the selection
    // alone.
    int index = ColumnOf(field->FieldName());
    if (index >= 0)
        SetSelectedIndex(index);
}

void TDBGrid::SetSelectedIndex(int index) {
    MoveColumn(index);
}

void TDBGrid::MoveColumn(int to) {
    if (to == selected_ || to < 0 || to >= columns_.Count())
        return;
    // The write comes first because it uses selected_ to find its field. If it or OnColExit
    // raises, the old column stays selected.
    CommitEditor();
    if (OnColExit)
        OnColExit(this);
    selected_ = to;
    // The editor belonged to the old column, so it closes here; dgAlwaysShowEditor opens it again
    // with the new field's text if that cell can be edited.
    editorMode_ = editModified_ = false;
    if ((options_ & dgAlwaysShowEditor) && CanEditCell())
        OpenEditor(true);
    Changed(TProp::GridCell);
    if (OnColEnter)
        OnColEnter(this);
}

void TDBGrid::MoveRow(int distance) {
    TClientDataSet* set = DataSet();
    if (!set || !set->Active())
        return;
    // Must precede the move: the scroll notice reaches LinkChanged, which closes the editor and
    // discards unwritten text.
    CommitEditor();
    set->MoveBy(distance);
}

// --- editing ----------------------------------------------------------------------------

bool TDBGrid::CanEditCell() const {
    // Asks for an open set, not for one in edit state; callers that need the edit state enter it
    // themselves.
    if (!(options_ & dgEditing) || readOnly_ || !link_.Active())
        return false;
    if (selected_ < 0 || selected_ >= columns_.Count())
        return false;
    const TColumn& column = columns_[selected_];
    TField* field = column.Field();
    return column.Visible() && !column.ReadOnly() && field && !field->ReadOnly();
}

// Only fills the editor and leaves the set's state alone. editModified_ starts false, so an editor
// closed without typing writes nothing.
void TDBGrid::OpenEditor(bool withFieldText) {
    TField* field = SelectedField();
    editorMode_ = true;
    editModified_ = false;
    editText_ = withFieldText && field ? field->Text() : std::string();
    Changed(TProp::EditorMode);
}

void TDBGrid::SetEditorMode(bool on) {
    if (on == editorMode_)
        return;
    if (on) {
        // A cell that cannot be edited ignores the request without an error.
        if (CanEditCell())
            OpenEditor(true);
        return;
    }
    // If the field refuses the text, this raises and the editor stays open with it.
    CommitEditor();
    editorMode_ = false;
    Changed(TProp::EditorMode);
}

void TDBGrid::CommitEditor() {
    if (!editorMode_ || !editModified_)
        return;
    TField* field = SelectedField();
    if (!field)
        return;
    // An editor opened by F2 or SetEditorMode may sit on a browsed row, so the edit state is
    // entered only now that there is something to write.
    if (!link_.Editing())
        DataSet()->Edit();
    // Cleared before the write so that a notice arriving during it finds nothing pending. A
    // refused write sets it again, and the text is kept for another try.
    editModified_ = false;
    try {
        field->SetAsString(editText_);
    } catch (...) {
        editModified_ = true;
        throw;
    }
    // Shows the value as the field now gives it, which may differ from what was typed.
    editText_ = field->Text();
}

// A null field means the set or its row changed as a whole, so the editor's text no longer belongs
// to the current row and is discarded. A change of the selected field alone refreshes an open
// editor, unless the person has typed into it.
void TDBGrid::LinkChanged(TField* field) {
    if (!field) {
        if (columns_.Count() == 0 || defaultColumns_)
            BuildDefaultColumns();
        if (editorMode_ || editModified_) {
            editorMode_ = editModified_ = false;
            Changed(TProp::EditorMode);
        }
        if (selected_ >= columns_.Count())
            selected_ = std::max(0, columns_.Count() - 1);
    } else if (editorMode_ && !editModified_ && field == SelectedField()) {
        editText_ = field->Text();
    }
    Changed(TProp::GridData);
}

void TDBGrid::DoExit() {
    // A refused write raises here, before the base class handles the exit.
    CommitEditor();
    TWinControl::DoExit();
}

bool TDBGrid::WantsDialogKey(int key) const {
    // Enter is always kept for the grid. Esc is kept only while an editor or a row edit can be
    // undone; otherwise the dialog may have it.
    return key == VK_RETURN || (key == VK_ESCAPE && (editorMode_ || link_.Editing()));
}

void TDBGrid::DefaultKeyDown(int& key, TShiftState shift) {
    TClientDataSet* set = DataSet();
    const bool plain = !(shift & (ssCtrl | ssAlt));
    // A case that sets key to 0 has used the key up. Tab without dgTabs, or with Ctrl or Alt,
    // breaks out to the base class.
    switch (key) {
    case VK_TAB: {
        if (!(options_ & dgTabs) || !plain)
            break;
        bool forward = !(shift & ssShift);
        int next = NextVisible(selected_, forward ? 1 : -1);
        if (next >= 0) {
            MoveColumn(next);
        } else if (set && set->Active() &&
                   (forward ? set->RecNo() < set->RecordCount() : set->RecNo() > 1)) {
            // Wraps to the neighbouring row: Tab in the last visible column of row 2 of 5 selects
            // the first visible column and moves to row 3. In row 5 the focus goes to the next
            // control instead. The column moves first, so pending text is written into the row it
            // was typed in.
            MoveColumn(NextVisible(forward ? -1 : columns_.Count(), forward ? 1 : -1));
            MoveRow(forward ? 1 : -1);
        } else if (TForm* form = ParentForm()) {
            form->SelectNext(this, forward);
            key = 0;
        }
        return; // Tab still reaches OnKeyPress
    }
    case VK_RETURN:
        if (shift & ssCtrl) {
            key = 0;
            if (selected_ < columns_.Count() &&
                columns_[selected_].ButtonStyle() == TColumnButtonStyle::cbsEllipsis &&
                OnEditButtonClick)
                OnEditButtonClick(this);
            return;
        }
        if (editorMode_) {
            // The mode is cleared only after the write, so a refused text leaves the editor open.
            CommitEditor();
            editorMode_ = false;
            Changed(TProp::EditorMode);
        } else if (CanEditCell()) {
            // An empty set has no row to edit, so Edit is not tried; the editor then opens only if
            // the set is already in insert state.
            if (set && !link_.Editing() && !set->IsEmpty())
                set->Edit();
            if (link_.Editing())
                OpenEditor(true);
        }
        return; // Enter still reaches OnKeyPress
    case VK_F2:
        key = 0;
        SetEditorMode(!editorMode_);
        return;
    case VK_ESCAPE:
        // Works in two stages: the first Esc reloads the field's text and clears editModified_, so
        // the next one reaches Cancel. Editing() implies a set, hence no null check there.
        if (editorMode_ && editModified_) {
            OpenEditor(true); // back to the field's text
            key = 0;
        } else if (link_.Editing()) {
            set->Cancel();
            key = 0;
        }
        return;
    case VK_LEFT:
    case VK_RIGHT:
        // With the editor open the key is used up without moving, since text is only added or
        // removed at its end.
        if (!editorMode_) {
            int next = NextVisible(selected_, key == VK_RIGHT ? 1 : -1);
            if (next >= 0)
                MoveColumn(next);
        }
        key = 0;
        return;
    case VK_HOME:
    case VK_END:
        if (!editorMode_) {
            int next = key == VK_HOME ? NextVisible(-1, 1) : NextVisible(columns_.Count(), -1);
            if (next >= 0)
                MoveColumn(next);
        }
        key = 0;
        return;
    case VK_UP:
        MoveRow(-1);
        key = 0;
        return;
    case VK_DOWN:
        MoveRow(1);
        key = 0;
        return;
    case VK_PRIOR:
        // A page is a fixed ten rows, whatever the grid's height.
        MoveRow(-10);
        key = 0;
        return;
    case VK_NEXT:
        MoveRow(10);
        key = 0;
        return;
    case VK_INSERT:
        if ((options_ & dgEditing) && !readOnly_ && set && set->Active() && plain)
            set->Insert();
        key = 0;
        return;
    case VK_DELETE:
        if ((shift & ssCtrl) && (options_ & dgEditing) && !readOnly_ &&
            !(options_ & dgConfirmDelete) && set && set->Active() && !set->IsEmpty())
            set->Delete();
        key = 0;
        return;
    default:
        break;
    }
    TWinControl::DefaultKeyDown(key, shift);
}

void TDBGrid::DefaultKeyPress(char32_t& key) {
    if (key == 8) {
        if (editorMode_ && CanEditCell() && !editText_.empty()) {
            // Removes a whole code point rather than a byte: "aé" is three bytes in UTF-8 and
            // becomes "a". The set need not be editing yet, as CommitEditor sees to that.
            std::u32string chars = Utf8ToU32(editText_);
            chars.pop_back();
            editText_ = U32ToUtf8(chars);
            editModified_ = true;
            Changed(TProp::EditorMode);
        }
        return;
    }
    if (key < 32 || !CanEditCell())
        return;
    TClientDataSet* set = DataSet();
    // The first typed character puts a browsed row into edit. An empty set is left alone, as it
    // has no row.
    if (!link_.Editing()) {
        if (set->IsEmpty())
            return;
        set->Edit();
        if (!link_.Editing())
            return;
    }
    if (!editorMode_)
        OpenEditor(false); // typing over a cell replaces its text
    TField* field = SelectedField();
    // With Size 5, a text of length 4 still takes a character and one of length 5 ignores the key.
    // A Size of 0 sets no limit.
    if (field && field->Kind() == FieldKind::Text && field->Size() > 0 &&
        static_cast<int>(Utf8Length(editText_)) >= field->Size())
        return;
    editText_ += CodePointToUtf8(key);
    editModified_ = true;
    Changed(TProp::EditorMode);
}

// --- painting ---------------------------------------------------------------------------

TCanvas& TDBGrid::Canvas() {
    if (!canvas_)
        throw EInvalidOperation("The grid '" + Name() + "' is not painting a cell");
    return *canvas_;
}

// Rows count from 1 and hidden columns take no room. With the default options, row height 18 and
// columns 50 and 60 wide, column 1 of row 2 starts at x = 11 + 1 + 50 + 1 = 63 and y = 19 + 19 =
// 38, and ends at 123 and 56.
TRect TDBGrid::CellRect(int col, int rowNo) const {
    const int line = (options_ & dgColLines) ? 1 : 0;
    const int rowLine = (options_ & dgRowLines) ? 1 : 0;
    int x = (options_ & dgIndicator) ? IndicatorWidth + line : 0;
    for (int i = 0; i < col && i < columns_.Count(); ++i)
        if (columns_[i].Visible())
            x += columns_[i].Width() + line;
    int y = (options_ & dgTitles) ? rowHeight_ + rowLine : 0;
    y += (rowNo - 1) * (rowHeight_ + rowLine);
    int width = col < columns_.Count() ? columns_[col].Width() : 0;
    return Rect(x, y, x + width, y + rowHeight_);
}

std::string TDBGrid::FieldText(TColumn& column, int rowNo, bool display) const {
    TField* field = column.Field();
    TClientDataSet* set = DataSet();
    if (!field || !set || !set->Active() || rowNo < 1 || rowNo > set->RowsShown())
        return {};
    // The fields read row rowNo while this scope lives, and the cursor stays put. The text is
    // taken before the scope ends.
    TClientDataSet::DisplayRowScope shown(*set, rowNo);
    return display ? field->DisplayText() : field->Text();
}

std::string TDBGrid::CellText(TColumn& column, int rowNo) const {
    return FieldText(column, rowNo, true);
}

std::string TDBGrid::CellEditText(TColumn& column, int rowNo) const {
    return FieldText(column, rowNo, false);
}

void TDBGrid::DefaultDrawColumnCell(const TRect& rect, int, TColumn& column, TGridDrawState) {
    // Raises outside PaintCell, so a handler may call this method only while its cell is being
    // painted.
    TCanvas& canvas = Canvas();
    canvas.FillRect(rect);
    // The row is not a parameter; it is the one the set is showing to the fields at this moment.
    std::string text = CellText(column, DataSet() ? DataSet()->DisplayRowNo() : 0);
    int width = canvas.TextWidth(text);
    // With a cell from 0 to 100 and a text 30 wide, x is 2 for left, 68 for right and 35 for
    // centred text.
    int x = rect.Left + 2;
    if (column.Alignment() == TAlignment::taRightJustify)
        x = rect.Right - width - 2;
    else if (column.Alignment() == TAlignment::taCenter)
        x = rect.Left + (rect.Width() - width) / 2;
    canvas.TextRect(rect, x, rect.Top + 2, text);
}

void TDBGrid::PaintCell(TCanvas& canvas, int rowNo, int col) {
    if (col < 0 || col >= columns_.Count() || !columns_[col].Visible())
        return;
    TClientDataSet* set = DataSet();
    if (!set || !set->Active() || rowNo < 1 || rowNo > set->RowsShown())
        return;
    TColumn& column = columns_[col];
    // Puts the earlier canvas back on every way out, exceptions included, so Canvas() raises again
    // after painting and a nested paint returns to the outer canvas.
    struct Painting {
        TCanvas*& slot;
        TCanvas* previous;
        ~Painting() { slot = previous; }
    } painting{canvas_, canvas_};
    canvas_ = &canvas;
    // Read before the row is shown: while it is, the set reports the painted row as its own.
    const bool current = rowNo == set->RecNo();
    // The handler and the default text read the fields: they show the row being painted.
    TClientDataSet::DisplayRowScope shown(*set, rowNo);

    // The state is for the current row only. gdSelected is passed to the handler even when the
    // cell is not highlighted, which also takes focus or dgAlwaysShowSelection.
    TGridDrawState state = 0;
    if (current && (col == selected_ || (options_ & dgRowSelect)))
        state |= gdSelected;
    if (current && Focused())
        state |= gdFocused;
    // Set afresh for each cell, so what a handler changed for one cell does not carry over to the
    // next.
    canvas.Font().Assign(column.Font());
    canvas.Brush().Color = column.Color();
    if ((state & gdSelected) && ((state & gdFocused) || (options_ & dgAlwaysShowSelection))) {
        canvas.Brush().Color = clHighlight;
        canvas.Font().SetColor(clHighlightText);
    }
    TRect rect = CellRect(col, rowNo);
    // The default text goes first so that the handler can paint over it.
    if (defaultDrawing_)
        DefaultDrawColumnCell(rect, col, column, state);
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, rect, col, column, state);
}

void TDBGrid::PaintRow(TCanvas& canvas) {
    TClientDataSet* set = DataSet();
    // RecNo 0 means that there is no current row to paint.
    if (!set || !set->Active() || set->RecNo() == 0)
        return;
    for (int col = 0; col < columns_.Count(); ++col)
        PaintCell(canvas, set->RecNo(), col);
}

void TDBGrid::PaintRows(TCanvas& canvas) {
    TClientDataSet* set = DataSet();
    if (!set || !set->Active())
        return;
    for (int rowNo = 1; rowNo <= set->RowsShown(); ++rowNo)
        for (int col = 0; col < columns_.Count(); ++col)
            PaintCell(canvas, rowNo, col);
}

// --- user operations --------------------------------------------------------------------

bool TDBGrid::UserSelectColumn(int col) {
    return Application->RunUserAction([this, col] {
        if (!UsableByUser())
            return;
        // An unusable grid is passed over quietly, but a column that does not exist is an error in
        // the calling script.
        if (col < 0 || col >= columns_.Count())
            throw EHeadlessScriptError("The grid '" + Name() + "' has no column " +
                                       std::to_string(col));
        if (!Focused())
            SetFocus();
        // Checked again because SetFocus may not succeed, for example when the control being left
        // refuses its text; the column then stays.
        if (Focused())
            MoveColumn(col);
    });
}

bool TDBGrid::UserSelectColumn(const std::string& fieldName) {
    int col = ColumnOf(fieldName);
    if (col < 0)
        throw EHeadlessScriptError("The grid '" + Name() + "' has no column of " + fieldName);
    return UserSelectColumn(col);
}

bool TDBGrid::UserSelectRow(int recNo) {
    return Application->RunUserAction([this, recNo] {
        TClientDataSet* set = DataSet();
        if (!UsableByUser() || !set || !set->Active())
            return;
        if (!Focused())
            SetFocus();
        if (!Focused())
            return;
        // Written first, while the cursor is still on the row the text belongs to.
        CommitEditor();
        set->SetRecNo(recNo);
    });
}

bool TDBGrid::UserEditCell(int col, const std::string& text) {
    // The action also ends without an error when the grid is unusable or gets no focus, so the
    // selection itself is compared too.
    if (!UserSelectColumn(col) || selected_ != col)
        return false;
    // The new text replaces the cell, whatever the editor held.
    editorMode_ = editModified_ = false;
    return UserType(text);
}

bool TDBGrid::UserEditCell(const std::string& fieldName, const std::string& text) {
    int col = ColumnOf(fieldName);
    if (col < 0)
        throw EHeadlessScriptError("The grid '" + Name() + "' has no column of " + fieldName);
    return UserEditCell(col, text);
}

bool TDBGrid::UserPressEditButton() {
    return Application->RunUserAction([this] {
        if (!UsableByUser() || selected_ >= columns_.Count())
            return;
        if (!Focused())
            SetFocus();
        if (!Focused())
            return;
        if (columns_[selected_].ButtonStyle() == TColumnButtonStyle::cbsEllipsis &&
            OnEditButtonClick)
            OnEditButtonClick(this);
    });
}

bool TDBGrid::UserPickItem(int index) {
    return Application->RunUserAction([this, index] {
        if (!UsableByUser() || selected_ >= columns_.Count())
            return;
        TStringList& picks = columns_[selected_].PickList();
        // Checked before the focus moves, so a wrong index changes nothing.
        if (index < 0 || index >= picks.Count())
            throw EHeadlessScriptError("The column has no pick list item " + std::to_string(index));
        if (!Focused())
            SetFocus();
        if (!Focused() || !CanEditCell())
            return;
        if (!link_.Editing())
            DataSet()->Edit();
        // CommitEditor writes only with both flags set. The item goes into the field at once, and
        // the editor stays open showing the field's text.
        editorMode_ = true;
        editText_ = picks[index];
        editModified_ = true;
        CommitEditor();
    });
}
