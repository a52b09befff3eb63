// The registry of component classes by name: what a form file names in its
// "object Name: TClass" lines. Each module registers its classes while the library loads;
// lookups happen afterwards. The registry is not locked.
#pragma once

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/components/component.h"

namespace mz {

struct MZEXPORT_API TComponentClass {
    std::string Name;            // "TSQLiteDataSet"
    const std::type_info* Type;  // the class itself (not a descendant)
    std::function<TComponent*(TComponent* Owner)> Create;
};

// Adds a class. A second registration of the same name is ignored (several export kinds
// share one class).
MZEXPORT_API void RegisterComponentClass(TComponentClass Class);

template <class T>
void RegisterComponentClass(const std::string& Name) {
    RegisterComponentClass({Name, &typeid(T), [](TComponent* Owner) -> TComponent* { return new T(Owner); }});
}

// The class of that name (letter case counts, as in the form files); nullptr when unknown.
MZEXPORT_API const TComponentClass* FindComponentClass(const std::string& Name);
// The class of a component (its exact class); nullptr when it was never registered.
MZEXPORT_API const TComponentClass* ComponentClassOf(const TComponent& Component);
// Every registered class, in the order of registration.
MZEXPORT_API std::vector<const TComponentClass*> ComponentClasses();

// Registers a class at load time: `const TComponentClassRegistration<T> reg{"TName"};`.
template <class T>
struct TComponentClassRegistration {
    explicit TComponentClassRegistration(const std::string& Name) { RegisterComponentClass<T>(Name); }
};

}  // namespace mz
