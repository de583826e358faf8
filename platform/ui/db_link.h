#pragma once
// TSourceLink: how a data-aware control follows its data source. It forwards the source's
// notices to the control's callbacks and survives the source going first (a watch owned by
// the source tells it), so controls and sources may be created and destroyed in any order.
#include <functional>
#include <string>

#include "platform/data/datasource.h"

class TField;

class TSourceLink : public TDataLink {
public:
    TSourceLink() = default;
    ~TSourceLink() override;
    TSourceLink(const TSourceLink&) = delete;
    TSourceLink& operator=(const TSourceLink&) = delete;

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    TClientDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
    bool Active() const;  // the set is open
    bool Editing() const; // the set is in edit or insert state

    // Every notice; `Changed` covers opening, closing, loading, scrolling (field nullptr) and
    // a field change of the current row.
    std::function<void(TField* field)> Changed;
    std::function<void()> EditingChanged_;
    std::function<void()> UpdateData_;

    void ActiveChanged() override;
    void DataSetChanged() override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    class Watch;
    void Forget();
    TDataSource* source_ = nullptr;
    Watch* watch_ = nullptr;
};

// A link to one field of the source's set, by name (case-insensitive).
class TFieldLink : public TSourceLink {
public:
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(std::string name);
    TField* Field() const; // nullptr without an open set or without that field
    // The field can be written by the person: it exists, is not read-only.
    bool CanModify() const;
    // Put the set into edit when it is browsing; false when the field cannot be written.
    // Errors of the set (BeforeEdit, an empty set) go on.
    bool Edit();

private:
    std::string fieldName_;
};
