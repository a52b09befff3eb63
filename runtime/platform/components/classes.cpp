/*
 * Keeps component classes in one process-wide list, searched linearly by name or by exact type.
 */
#include "mzexport/platform/components/classes.h"

#include <deque>

namespace mz {

namespace {

// Created on first use, so registrations from other modules' static initialisers work in any
// order. Lookups hand out pointers to entries, which must therefore stay in place.
std::deque<TComponentClass>& Registry() {
    static std::deque<TComponentClass> classes;  // a deque: entries never move
    return classes;
}

}  // namespace

void RegisterComponentClass(TComponentClass Class) {
    // The first registration wins, and its creator function stays in force.
    if (FindComponentClass(Class.Name)) return;
    Registry().push_back(std::move(Class));
}

const TComponentClass* FindComponentClass(const std::string& Name) {
    for (const auto& c : Registry())
        if (c.Name == Name) return &c;
    return nullptr;
}

const TComponentClass* ComponentClassOf(const TComponent& Component) {
    const std::type_info& type = typeid(Component);
    for (const auto& c : Registry())
        if (*c.Type == type) return &c;
    return nullptr;
}

std::vector<const TComponentClass*> ComponentClasses() {
    std::vector<const TComponentClass*> out;
    for (const auto& c : Registry()) out.push_back(&c);
    return out;
}

}  // namespace mz
