// Pointer lists and the integer list used for per-field column widths.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/exceptions.h"

namespace mz {

// A list of untyped pointers; an index outside the list raises EListError.
class TList : public TObject {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    void* Get(int Index) const;
    void Put(int Index, void* Item);
    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    virtual void Clear() { FItems.clear(); }

protected:
    void CheckIndex(int Index) const;

private:
    std::vector<void*> FItems;
};

// A list of 32-bit signed integers held in the slots of a TList.
class TIntegerList : public TList {
public:
    std::int32_t GetValue(int Index) const;
    void SetValue(int Index, std::int32_t Value);
    int AddValue(std::int32_t Value);
};

} // namespace mz
