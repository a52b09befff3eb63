/*
 * Stores untyped pointers in a vector behind checked indices; the integer list casts its values
 * into the same slots, so Get, Put and Add serve both.
 */
#include "platform/lists.h"

#include <string>

namespace mz {

void TList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void* TList::Get(int Index) const {
    CheckIndex(Index);
    return FItems[static_cast<std::size_t>(Index)];
}

void TList::Put(int Index, void* Item) {
    CheckIndex(Index);
    FItems[static_cast<std::size_t>(Index)] = Item;
}

int TList::Add(void* Item) {
    FItems.push_back(Item);
    return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
    // Index may equal Count(), which appends, so CheckIndex would be too strict: with 3 items, 3
    // is accepted and 4 throws.
    if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
    CheckIndex(Index);
    // Later items move down one index; the object pointed to is not freed.
    FItems.erase(FItems.begin() + Index);
}

// The integer travels in the pointer slot's value, never dereferenced.
std::int32_t TIntegerList::GetValue(int Index) const {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Get(Index)));
}

void TIntegerList::SetValue(int Index, std::int32_t Value) {
    // Widening through intptr_t keeps the sign, so -1 survives the narrowing in GetValue.
    Put(Index, reinterpret_cast<void*>(static_cast<std::intptr_t>(Value)));
}

int TIntegerList::AddValue(std::int32_t Value) {
    return Add(reinterpret_cast<void*>(static_cast<std::intptr_t>(Value)));
}

} // namespace mz
