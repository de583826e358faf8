/*
 * Builds a tree of named components in which an owner deletes what it owns. The constructor enters
 * a child in its owner's list and the destructor takes it out, so a child may also be deleted on
 * its own.
 */
#include "platform/data/component.h"

#include <algorithm>

#include "platform/data/data_packet.h"

TComponent::TComponent(TComponent* owner, std::string name)
    : owner_(owner), name_(std::move(name)) {
    if (owner_)
        owner_->Adopt(this);
}

TComponent::~TComponent() {
    destroying_ = true;
    // Newest first, so that a component is gone before what it was built on.
    while (!owned_.empty()) {
        TComponent* child = owned_.back();
        owned_.pop_back();
        // With its owner cleared, the child's destructor does not call Release on the list being
        // emptied here.
        child->owner_ = nullptr;
        delete child;
    }
    if (owner_)
        owner_->Release(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* c : owned_)
        if (SameText(c->Name(), name))
            return c;
    return nullptr;
}

void TComponent::Adopt(TComponent* child) {
    owned_.push_back(child);
}

void TComponent::Release(TComponent* child) {
    if (destroying_)
        return;
    owned_.erase(std::remove(owned_.begin(), owned_.end(), child), owned_.end());
}
