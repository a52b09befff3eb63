// Pointer lists and the integer list used for per-field column widths.
#pragma once

#include <cstdint>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/components/component.h"
#include "mzexport/platform/errors/exceptions.h"

namespace mz {

// A list of untyped pointers; an index outside the list raises EListError.
class MZEXPORT_API TList : public TObject {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // Get and Put are inline: the column loops of the text formats call them per cell.
    void* Get(int Index) const {
        CheckIndex(Index);
        return FItems[static_cast<std::size_t>(Index)];
    }
    void Put(int Index, void* Item) {
        CheckIndex(Index);
        FItems[static_cast<std::size_t>(Index)] = Item;
    }
    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    virtual void Clear() { FItems.clear(); }

protected:
    void CheckIndex(int Index) const {
        if (Index < 0 || Index >= Count()) IndexError(Index);
    }
    [[noreturn]] static void IndexError(int Index);

private:
    std::vector<void*> FItems;
};

// A list of 32-bit signed integers held in the slots of a TList.
class MZEXPORT_API TIntegerList : public TList {
public:
    // The integer travels in the pointer slot's value, never dereferenced.
    std::int32_t GetValue(int Index) const {
        return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Get(Index)));
    }
    void SetValue(int Index, std::int32_t Value) {
        Put(Index, reinterpret_cast<void*>(static_cast<std::intptr_t>(Value)));
    }
    int AddValue(std::int32_t Value) { return Add(reinterpret_cast<void*>(static_cast<std::intptr_t>(Value))); }
};

}  // namespace mz
