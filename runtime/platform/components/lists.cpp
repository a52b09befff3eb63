/*
 * Changes the pointer list's length and raises its range errors; each index is checked before
 * FItems is touched.
 */
#include "mzexport/platform/components/lists.h"

#include <string>

namespace mz {

void TList::IndexError(int Index) { throw EListError("List index out of bounds (" + std::to_string(Index) + ")"); }

int TList::Add(void* Item) {
    FItems.push_back(Item);
    return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
    // Index may equal Count(), which appends; CheckIndex would refuse that.
    if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

}  // namespace mz
