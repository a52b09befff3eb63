/*
 * Manages a tree of owned components and a separate web of notification links. An owner deletes
 * its children, while links are kept on both sides and own nothing. Destruction first cuts the
 * links and tells the other side, then deletes the children, then leaves the owner.
 */
#include "mzexport/platform/components/component.h"

#include <algorithm>

#include "mzexport/platform/errors/exceptions.h"

namespace mz {

void TPersistent::Assign(const TPersistent*) {}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    FDestroying = true;
    // Tell everyone who asked that this component goes away; they drop their references.
    while (!FFreeNotifies.empty()) {
        // The link is cut on both sides before the call, so the other component will not later
        // notify a freed one. Taking the last entry afresh each round lets Notification change the
        // list. Derived parts of this object are already destroyed by then, so receivers should
        // use the pointer only to compare and clear references.
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& theirs = other->FFreeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        other->Notification(this, TOperation::opRemove);
    }
    // Free what this component owns, last created first.
    while (!FComponents.empty()) {
        TComponent* child = FComponents.back();
        FComponents.pop_back();
        // Without this the child's destructor would call back into RemoveComponent on an owner
        // that is itself being destroyed.
        child->FOwner = nullptr;
        delete child;
    }
    if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FComponents[static_cast<std::size_t>(Index)];
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this) return;
    // Leaving the old owner first keeps a component in one list only; in two it would be deleted
    // twice.
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it != FComponents.end()) {
        FComponents.erase(it);
        AComponent->FOwner = nullptr;
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    auto add = [](std::vector<TComponent*>& v, TComponent* c) {
        // Repeated requests leave one entry, so one removal undoes them all.
        if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    };
    add(FFreeNotifies, AComponent);
    add(AComponent->FFreeNotifies, this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    auto drop = [](std::vector<TComponent*>& v, TComponent* c) {
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
    };
    drop(FFreeNotifies, AComponent);
    drop(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // While this component is being destroyed, its destructor alone empties the list.
    if (Operation == TOperation::opRemove && !FDestroying) {
        auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
        if (it != FComponents.end()) FComponents.erase(it);
    }
}

}  // namespace mz
