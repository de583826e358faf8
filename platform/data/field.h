#pragma once
// TField: one column of a client data set, reading and writing the current row.
#include <functional>
#include <string>

#include "platform/data/data_packet.h"
#include "platform/data/variant.h"

class TClientDataSet;

class TField {
public:
    using ChangeEvent = std::function<void(TField&)>;
    // Replaces the text shown (displayText) or edited (!displayText) for the current value;
    // `text` comes in holding the formatted text, so a handler may keep it.
    using GetTextEvent = std::function<void(TField&, std::string& text, bool displayText)>;

    TField(TClientDataSet& dataSet, FieldDef def, int index);

    TClientDataSet& DataSet() const { return *dataSet_; }
    const std::string& FieldName() const { return def_.name; }
    FieldKind Kind() const { return def_.kind; }
    int Size() const { return def_.size; }
    int Index() const { return index_; }
    const FieldDef& Def() const { return def_; }

    // Design-time settings.
    std::string DisplayLabel() const; // the field name when no label was set
    void SetDisplayLabel(std::string label) { displayLabel_ = std::move(label); }
    const std::string& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(std::string format) { displayFormat_ = std::move(format); }
    const std::string& EditFormat() const { return editFormat_; }
    void SetEditFormat(std::string format) { editFormat_ = std::move(format); }
    const std::string& EditMask() const { return editMask_; }
    void SetEditMask(std::string mask) { editMask_ = std::move(mask); }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    int DisplayWidth() const; // the size for text fields when none was set
    void SetDisplayWidth(int width) { displayWidth_ = width; }

    ChangeEvent OnChange;
    GetTextEvent OnGetText;

    // Values of the current row. Reading an inactive or empty set gives null.
    Variant AsVariant() const;
    bool IsNull() const { return AsVariant().IsNull(); }
    std::string AsString() const;
    double AsFloat() const;
    int AsInteger() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;

    // Writes raise EDatabaseError unless the set is in edit or insert state, or the field is
    // read-only, or the value does not fit the field (a text longer than the size is refused,
    // never cut). A write that changes the value fires OnChange.
    void SetAsVariant(const Variant& value);
    // Converted to the field's kind; "" is null, numbers take "12,5" or "12.5" (and the literals
    // of the field's format, "1:3", "50%"), dates "dd/mm/yyyy". Bad text raises EConvertError.
    void SetAsString(const std::string& value);
    void SetAsFloat(double value);
    void SetAsInteger(int value);
    void SetAsDateTime(TDateTime value);
    void SetAsBoolean(bool value);
    void Clear() { SetAsVariant(Variant()); }

    // Text forms: DisplayText uses DisplayFormat, Text (the editing text) uses EditFormat; a
    // number without a format shows its shortest form, a null shows "". OnGetText replaces
    // either when assigned.
    std::string DisplayText() const;
    std::string Text() const;
    void SetText(const std::string& text) { SetAsString(text); }

private:
    std::string FormatValue(bool display) const;

    TClientDataSet* dataSet_;
    FieldDef def_;
    int index_;
    std::string displayLabel_, displayFormat_, editFormat_, editMask_;
    bool visible_ = true, required_ = false, readOnly_ = false;
    int tag_ = 0, displayWidth_ = 0;
};

// Format a number by a display pattern: "0" digit, "#" optional digit, "." decimal point,
// "," thousands, quoted text and any other character literal ("###%", "1:###0", "#0.00").
// Rounds half away from zero at the last decimal shown.
std::string FormatFloat(const std::string& pattern, double value);
