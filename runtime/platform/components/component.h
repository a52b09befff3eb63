// Objects, persistent objects and components with ownership and free notification.
#pragma once

#include <string>
#include <vector>

#include "mzexport/api.h"

namespace mz {

class MZEXPORT_API TObject {
public:
    virtual ~TObject() = default;
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
};

// An object whose published properties can be copied from another of its kind.
class MZEXPORT_API TPersistent : public TObject {
public:
    // Copies the values of Source. The default accepts nothing and changes nothing;
    // option classes accept only their own class and ignore any other source silently.
    virtual void Assign(const TPersistent* Source);
};

enum class TOperation { opInsert, opRemove };

// A component is freed with its owner. Components may ask to be notified when
// another component is destroyed (FreeNotification), so that references to it can
// be cleared.
class MZEXPORT_API TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }

    // Asks that this component be told (Notification with opRemove) when AComponent is destroyed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);

    // While a form file is read into the component, a property whose setting acts at once
    // (a data set's Active) is only recorded; Loaded, called once every component of the
    // form has its properties, ends the loading state and applies what was recorded.
    bool Loading() const { return FLoading; }
    void SetLoading(bool Value) { FLoading = Value; }
    virtual void Loaded() { FLoading = false; }

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;    // owned
    std::vector<TComponent*> FFreeNotifies;  // both directions, not owned
    bool FDestroying = false;
    bool FLoading = false;
};

}  // namespace mz
