/*
 * Passes the state, row and field changes of one data set on to the attached links, then to an
 * event handler where that kind of change has one. SetDataSet detaches from the old set before
 * attaching to the new; after that the Notify calls drive everything through ForLinks. lastState_
 * remembers the last state passed on, which lets NotifyStateChange drop repeats and tell an open
 * or close from a switch of editing.
 */
#include "platform/data/datasource.h"

#include <algorithm>

TDataSource::TDataSource(TComponent* owner, std::string name)
    : TComponent(owner, std::move(name)) {}

TDataSource::~TDataSource() {
    if (dataSet_)
        dataSet_->DetachSource(this);
}

// A link may remove itself (or another) while it is being told: only links still attached hear.
template <class Call> void TDataSource::ForLinks(Call call) {
    // Pointers from the copy are looked up in links_ before they are followed, so a link removed
    // and destroyed during the loop is skipped. One added during the loop waits for the next
    // notice.
    std::vector<TDataLink*> copy = links_;
    for (TDataLink* link : copy)
        if (std::find(links_.begin(), links_.end(), link) != links_.end())
            call(*link);
}

void TDataSource::SetDataSet(TClientDataSet* dataSet) {
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->DetachSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AttachSource(this);
    if (dataSet_ && dataSet_->ControlsDisabled())
        return; // told when the set enables them
    // Read before NotifyStateChange overwrites lastState_. Replacing one open set by another flips
    // nothing there, so ActiveChanged is sent separately below.
    const bool wasActive = lastState_ != TDataSetState::dsInactive;
    NotifyStateChange();
    const bool active = State() != TDataSetState::dsInactive;
    if (wasActive == active)
        ForLinks([](TDataLink& link) { link.ActiveChanged(); });
    if (active)
        NotifyDataSetChanged();
}

TDataSetState TDataSource::State() const {
    return dataSet_ ? dataSet_->State() : TDataSetState::dsInactive;
}

void TDataSource::AddLink(TDataLink* link) {
    if (link && std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSource::NotifyStateChange() {
    const TDataSetState now = State();
    if (now == lastState_)
        return;
    const bool activeFlipped =
        (now == TDataSetState::dsInactive) != (lastState_ == TDataSetState::dsInactive);
    const bool editingFlipped = Editing(now) != Editing(lastState_);
    // Stored before anyone is told, so a state change caused by a handler is compared with this
    // state.
    lastState_ = now;
    if (activeFlipped)
        NotifyActiveChanged();
    if (editingFlipped)
        ForLinks([](TDataLink& link) { link.EditingChanged(); });
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::NotifyDataSetChanged() {
    ForLinks([](TDataLink& link) { link.DataSetChanged(); });
    if (OnDataChange)
        OnDataChange(*this, nullptr);
}

void TDataSource::NotifyActiveChanged() {
    ForLinks([](TDataLink& link) { link.ActiveChanged(); });
}

void TDataSource::NotifyFieldChange(TField* field) {
    ForLinks([field](TDataLink& link) { link.RecordChanged(field); });
    if (OnDataChange)
        OnDataChange(*this, field);
}

void TDataSource::NotifyUpdateData() {
    ForLinks([](TDataLink& link) { link.UpdateData(); });
}

void TDataSource::DataSetGone() {
    dataSet_ = nullptr;
    // An open set attached later then counts as a flip from inactive.
    lastState_ = TDataSetState::dsInactive;
}
