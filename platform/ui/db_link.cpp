/*
 * Ties a link to a data source and passes the source's notifications on to the callbacks. A Watch
 * owned by the source calls Forget when the source is destroyed, so the link does not keep a
 * dangling pointer. source_ and watch_ are set and cleared together. TFieldLink adds a field name,
 * resolved against the data set when needed.
 */
#include "platform/ui/db_link.h"

#include "platform/data/dataset.h"
#include "platform/data/field.h"

// Owned by the source, so it is destroyed with it and can tell the link in time.
class TSourceLink::Watch : public TComponent {
public:
    Watch(TComponent* owner, TSourceLink* link) : TComponent(owner, std::string()), link_(link) {}
    ~Watch() override {
        if (link_)
            link_->Forget();
    }
    TSourceLink* link_;
};

TSourceLink::~TSourceLink() {
    // The control holding the link is already half gone: tell it nothing more.
    Changed = nullptr;
    EditingChanged_ = nullptr;
    UpdateData_ = nullptr;
    // With the callbacks cleared, this just detaches from the source and deletes the watch.
    SetDataSource(nullptr);
}

void TSourceLink::Forget() {
    // The source is going away: drop it without touching it.
    source_ = nullptr;
    // The watch is already running its destructor, so the pointer is dropped and not deleted.
    watch_ = nullptr;
    if (Changed)
        Changed(nullptr);
}

void TSourceLink::SetDataSource(TDataSource* source) {
    if (source == source_)
        return;
    if (source_) {
        source_->RemoveLink(this);
        // Cleared before the delete, or the Watch destructor would call Forget and fire Changed in
        // the middle of the switch.
        watch_->link_ = nullptr;
        delete watch_;
        watch_ = nullptr;
    }
    source_ = source;
    if (source_) {
        watch_ = new Watch(source_, this);
        source_->AddLink(this);
    }
    if (Changed)
        Changed(nullptr);
}

bool TSourceLink::Active() const {
    return source_ && source_->State() != TDataSetState::dsInactive;
}

bool TSourceLink::Editing() const {
    if (!source_)
        return false;
    // The leading :: picks the free function; a plain Editing would find this method.
    return ::Editing(source_->State());
}

void TSourceLink::ActiveChanged() {
    if (Changed)
        Changed(nullptr);
}

void TSourceLink::DataSetChanged() {
    if (Changed)
        Changed(nullptr);
}

void TSourceLink::RecordChanged(TField* field) {
    if (Changed)
        Changed(field);
}

void TSourceLink::EditingChanged() {
    if (EditingChanged_)
        EditingChanged_();
}

void TSourceLink::UpdateData() {
    if (UpdateData_)
        UpdateData_();
}

void TFieldLink::SetFieldName(std::string name) {
    if (fieldName_ == name)
        return;
    fieldName_ = std::move(name);
    if (Changed)
        Changed(nullptr);
}

TField* TFieldLink::Field() const {
    TClientDataSet* set = DataSet();
    if (!set || fieldName_.empty())
        return nullptr;
    // Looked up on each call, so no field pointer is kept that could go stale.
    return set->FindField(fieldName_);
}

bool TFieldLink::CanModify() const {
    TField* field = Field();
    return field && Active() && !field->ReadOnly();
}

bool TFieldLink::Edit() {
    if (!CanModify())
        return false;
    if (!Editing())
        DataSet()->Edit();
    // Reads the state again, so the answer is whether editing really began.
    return Editing();
}
