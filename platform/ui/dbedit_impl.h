#pragma once
// The member definitions of TDBEditOf, for the files that instantiate it.
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/dbedit.h"

template <class Base>
TDBEditOf<Base>::TDBEditOf(TComponent* owner, std::string name) : Base(owner, std::move(name)) {
    link_.Changed = [this](TField* field) {
        if (!field || field == link_.Field())
            Refresh();
    };
    link_.UpdateData_ = [this] { UpdateRecord(); };
}

template <class Base> std::string TDBEditOf<Base>::FieldText(TField& field, bool editing) const {
    return editing ? field.Text() : field.DisplayText();
}

template <class Base> void TDBEditOf<Base>::WriteField(TField& field, const std::string& text) {
    field.SetAsString(text);
}

template <class Base> void TDBEditOf<Base>::Refresh() {
    TField* field = link_.Field();
    refreshing_ = true;
    try {
        // The field's mask, when it has one (a date edit keeps its own otherwise).
        if (field && !field->EditMask().empty() && this->Mask() != field->EditMask())
            this->SetMask(field->EditMask());
        // A text field limits what can be typed to its size.
        if (field && field->Kind() == FieldKind::Text && field->Size() > 0 &&
            this->Mask().empty() && this->MaxLength() == 0)
            this->SetMaxLength(field->Size());
        std::string text = field ? FieldText(*field, this->Focused()) : std::string();
        // SetText fires OnChange when the shown text changes, as the screen expects.
        this->SetText(text);
    } catch (...) {
        refreshing_ = false;
        throw;
    }
    refreshing_ = false;
    dirty_ = false;
}

template <class Base> bool TDBEditOf<Base>::BeginUserEdit() {
    if (this->ReadOnly())
        return false;
    return link_.Edit();
}

template <class Base> void TDBEditOf<Base>::Change() {
    if (!refreshing_)
        dirty_ = true;
    Base::Change();
}

template <class Base> void TDBEditOf<Base>::UpdateRecord() {
    if (!dirty_ || !link_.Editing())
        return;
    TField* field = link_.Field();
    if (!field)
        return;
    dirty_ = false;
    try {
        WriteField(*field, this->Text());
    } catch (...) {
        dirty_ = true;
        throw;
    }
}

template <class Base> void TDBEditOf<Base>::DoEnter() {
    // Focused: show the edit text of the field rather than its display text.
    if (!dirty_) {
        if (TField* field = link_.Field()) {
            refreshing_ = true;
            this->SetText(FieldText(*field, true));
            refreshing_ = false;
        }
    }
    Base::DoEnter();
}

template <class Base> void TDBEditOf<Base>::DoExit() {
    // The field is written before the control's own exit handling runs; a refused write
    // keeps the focus (the form restores it when this raises).
    UpdateRecord();
    Base::DoExit();
}
