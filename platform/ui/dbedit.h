#pragma once
// Data-aware edits: they show their field in the current row of their source and write back.
//
// - A new row, a scroll, a load, a cancel or a change of the field shows the field's value
//   (its display text, its edit text while focused); OnChange fires when the text changes.
// - The person typing into a browsed set puts it into edit first (a read-only field, no field
//   or a refused edit types nothing).
// - Text changed by the person or by code is written into the field when the control is left
//   (a refused write keeps the focus) and when the row is posted; an empty text makes the
//   field null.
#include "platform/ui/db_link.h"
#include "platform/ui/edit.h"

class TField;

template <class Base> class TDBEditOf : public Base {
public:
    TDBEditOf(TComponent* owner, std::string name);

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    const std::string& DataField() const { return link_.FieldName(); }
    void SetDataField(std::string name) { link_.SetFieldName(std::move(name)); }
    TField* Field() const { return link_.Field(); }

    void DoEnter() override;
    void DoExit() override;
    // Write pending text into the field now (when the set is editing).
    void UpdateRecord();

protected:
    // How the field is shown and written; date edits override them.
    virtual std::string FieldText(TField& field, bool editing) const;
    virtual void WriteField(TField& field, const std::string& text);

    bool BeginUserEdit() override;
    void Change() override;
    void Refresh();
    TFieldLink& Link() { return link_; }

private:
    TFieldLink link_;
    bool dirty_ = false;      // text differs from the field and must be written
    bool refreshing_ = false; // the text is being loaded from the field
};

class TDBEdit : public TDBEditOf<TCustomEdit> {
public:
    TDBEdit(TComponent* owner, std::string name);
};

class TDBMemo : public TDBEditOf<TMemo> {
public:
    TDBMemo(TComponent* owner, std::string name);
};
