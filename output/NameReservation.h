// Names for the destinations that must never replace an existing picture: the name is
// created empty at once (CREATE_NEW), so that no other save can take it meanwhile.
#pragma once
#include "output/SavePath.h"

struct ReservedName {
    const char* name;  // the created file; or the name that could not be created; or null
    bool reserved;     // false: nothing was created and the last error says why
};

// The template's next name. A taken name advances the counter when the name carries
// it; otherwise " (2)", " (3)" ... goes in front of the extension.
ReservedName ReserveUsualName(SavePath& path);
// "A:\" + counter + format name; a taken name advances the counter.
ReservedName ReserveFloppyName(SavePath& path);
