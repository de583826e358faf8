/*
 * Holds the columns of a grid: which field each shows, how it looks and what its title says.
 * Setters store a value and report through Changed to the grid, which repaints. The list calls the
 * grid around each change, so that default columns give way and the selection stays in range.
 */
#include "platform/ui/dbgrid_columns.h"

#include <algorithm>

#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"

TColumnTitle::TColumnTitle(TColumn& column) : column_(column) {
    font_.OnChange = [this] { column_.Changed(); };
}

std::string TColumnTitle::Caption() const {
    // A flag, not an empty text, marks a caption as set, so an empty caption hides the field's
    // label.
    if (captionSet_)
        return caption_;
    TField* field = column_.Field();
    return field ? field->DisplayLabel() : column_.FieldName();
}

void TColumnTitle::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    captionSet_ = true;
    column_.Changed();
}

void TColumnTitle::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    column_.Changed();
}

TColumn::TColumn(TDBGrid& grid) : grid_(grid), title_(*this) {
    font_.OnChange = [this] { Changed(); };
    pickList_.OnChange = [this] { Changed(); };
}

int TColumn::Index() const {
    return grid_.Columns().IndexOf(this);
}

void TColumn::Changed() {
    grid_.ColumnChanged(*this);
}

void TColumn::SetFieldName(std::string name) {
    fieldName_ = std::move(name);
    Changed();
}

TField* TColumn::Field() const {
    // Looked up by name on each call, so no field pointer is kept when the source or its set
    // changes.
    TClientDataSet* set = grid_.DataSet();
    return set && !fieldName_.empty() ? set->FindField(fieldName_) : nullptr;
}

int TColumn::Width() const {
    // A width of 0 or less means automatic. With a DisplayWidth of 10, a "0" 7 wide and a title 90
    // wide, the result is the larger of 74 and 94.
    if (width_ > 0)
        return width_;
    TWidgetSet& ws = Application->WidgetSet();
    TField* field = Field();
    int chars = field ? field->DisplayWidth() : 10;
    int byField = chars * ws.TextWidth("0") + 4;
    int byTitle = ws.TextWidth(Title().Caption()) + 4;
    return std::max(byField, byTitle);
}

void TColumn::SetWidth(int width) {
    width_ = width;
    Changed();
}

void TColumn::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    Changed();
}

void TColumn::SetReadOnly(bool readOnly) {
    if (readOnly_ == readOnly)
        return;
    readOnly_ = readOnly;
    Changed();
}

void TColumn::SetButtonStyle(TColumnButtonStyle style) {
    if (buttonStyle_ == style)
        return;
    buttonStyle_ = style;
    Changed();
}

void TColumn::SetVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    Changed();
}

void TColumn::SetColor(TColor color) {
    color_ = color;
    Changed();
}

TColumn& TDBGridColumns::Add() {
    // Must run before the new column is added, because it may clear the default ones and would
    // take this one along.
    grid_.BeforeAddColumn();
    columns_.push_back(std::make_unique<TColumn>(grid_));
    grid_.ColumnsChanged();
    return *columns_.back();
}

void TDBGridColumns::Delete(int index) {
    // The index must lie in 0 to Count() - 1. Later columns move down by one.
    columns_.erase(columns_.begin() + index);
    grid_.ColumnsChanged();
}

void TDBGridColumns::Clear() {
    columns_.clear();
    grid_.ColumnsChanged();
}

int TDBGridColumns::IndexOf(const TColumn* column) const {
    for (int i = 0; i < Count(); ++i)
        if (columns_[i].get() == column)
            return i;
    return -1;
}
