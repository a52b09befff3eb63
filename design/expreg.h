// The registrations of the export components with the designer, and the plug-in's entry
// point: the designer loads libmzexportdesign.so with dlopen and calls
// MzExportDesignRegister, which calls Register.
#pragma once

namespace mz {

// The palette page of the export components.
inline constexpr const char* PalettePage = "Orvane Kormeld";

// Registers the ten components on the palette page, the property editors and the two
// component editors.
void Register();

}  // namespace mz

// The name the designer looks the entry point up by.
#define MZ_DESIGN_ENTRY_POINT "MzExportDesignRegister"

extern "C" void MzExportDesignRegister();
