#pragma once
// TDataSource: the link between a data set and the controls and handlers that follow it.
#include <functional>
#include <vector>

#include "platform/data/component.h"
#include "platform/data/dataset.h"

class TField;

// What a data-aware control implements to follow its source.
class TDataLink {
public:
    virtual ~TDataLink() = default;
    virtual void ActiveChanged() {}        // opened or closed, or the source's set replaced
    virtual void DataSetChanged() {}       // loaded, scrolled, row inserted or removed
    virtual void RecordChanged(TField*) {} // a field of the current row changed
    virtual void EditingChanged() {}       // state went into or out of edit/insert
    virtual void UpdateData() {}           // about to post: write pending text into fields
};

class TDataSource : public TComponent {
public:
    using StateChangeEvent = std::function<void(TDataSource&)>;
    using DataChangeEvent = std::function<void(TDataSource&, TField* field)>; // nullptr: row

    explicit TDataSource(TComponent* owner = nullptr, std::string name = {});
    ~TDataSource() override;

    TClientDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TClientDataSet* dataSet);
    TDataSetState State() const; // dsInactive without a set

    // Links hear of a change before these events fire.
    StateChangeEvent OnStateChange; // every state change of the set
    DataChangeEvent OnDataChange;   // scroll, load and field change

    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);

    // Called by the data set.
    void NotifyStateChange();
    void NotifyDataSetChanged();
    void NotifyActiveChanged();
    void NotifyFieldChange(TField* field);
    void NotifyUpdateData();
    void DataSetGone(); // the set is being destroyed: forget it without telling anyone

private:
    template <class Call> void ForLinks(Call call);

    TClientDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> links_;
    TDataSetState lastState_ = TDataSetState::dsInactive; // the last state the links were told
};
