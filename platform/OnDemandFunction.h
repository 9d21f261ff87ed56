// A function of a system DLL that the program loads when it is first wanted, not at its
// start: an import would load the DLL, and what it loads in turn, into every run, though
// most runs never show the dialog that needs it. The DLL then stays for the process's
// life. Null when the DLL or the function is missing. Header-only, shared by every folder.
#pragma once
#include <windows.h>

template <typename Function>
Function OnDemandFunction(const char* library, const char* name) {
    HMODULE module = LoadLibraryA(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
