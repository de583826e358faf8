#pragma once
// The columns of a data grid: the field each shows, its title, width, alignment, whether it
// can be typed into, its button (automatic, ellipsis, none) and its pick list.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/strings.h"

class TDBGrid;
class TField;

enum class TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

class TColumn;

class TColumnTitle {
public:
    explicit TColumnTitle(TColumn& column);
    // The field's display label until a caption is set.
    std::string Caption() const;
    void SetCaption(std::string caption);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    TFont& Font() { return font_; }

private:
    TColumn& column_;
    std::string caption_;
    bool captionSet_ = false;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TFont font_;
};

class TColumn {
public:
    TColumn(TDBGrid& grid);
    TColumn(const TColumn&) = delete;
    TColumn& operator=(const TColumn&) = delete;

    TDBGrid& Grid() const { return grid_; }
    int Index() const;
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(std::string name);
    TField* Field() const; // nullptr without an open set or that field

    TColumnTitle& Title() { return title_; }
    const TColumnTitle& Title() const { return title_; }
    // A width not set is the default for the field: its display width in characters or its
    // title, whichever is wider, plus a margin.
    int Width() const;
    void SetWidth(int width);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    TColumnButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TColumnButtonStyle style);
    TStringList& PickList() { return pickList_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFont& Font() { return font_; }

    void Changed();

private:
    TDBGrid& grid_;
    std::string fieldName_;
    TColumnTitle title_;
    int width_ = 0;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool readOnly_ = false, visible_ = true;
    TColumnButtonStyle buttonStyle_ = TColumnButtonStyle::cbsAuto;
    TStringList pickList_;
    TColor color_ = clWindow;
    TFont font_;
};

class TDBGridColumns {
public:
    explicit TDBGridColumns(TDBGrid& grid) : grid_(grid) {}

    int Count() const { return static_cast<int>(columns_.size()); }
    TColumn& Items(int index) const { return *columns_.at(index); }
    TColumn& operator[](int index) const { return Items(index); }
    TColumn& Add(); // a new column at the end
    void Delete(int index);
    void Clear();
    int IndexOf(const TColumn* column) const;

private:
    friend class TDBGrid;
    TDBGrid& grid_;
    std::vector<std::unique_ptr<TColumn>> columns_;
};
