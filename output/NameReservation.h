// Names for the destinations that must never replace an existing picture: the name is
// created new at once (CREATE_NEW), so that no other save can take it meanwhile, and the
// picture is then written through the handle that created it, never by opening the name
// again: whatever another program does with the name meanwhile, its file is not touched.
// Until the picture is kept, the system removes the file when its handle closes, also
// when the process is killed: no empty or partial picture stays behind.
#pragma once
#include "output/SavePath.h"
#include "platform/Owned.h"

#include <utility>

class ReservedName {
public:
    ReservedName(const char* created, FileHandle handle, bool marked = false)
        : name(created), markedAtCreation(marked), file(std::move(handle)) {}
    ReservedName(ReservedName&&) = default;
    ReservedName& operator=(ReservedName&& other);
    ~ReservedName() { Discard(); }

    bool Reserved() const { return bool(file); }
    // Open for writing (others may read) while reserved; INVALID_HANDLE_VALUE when nothing
    // was created, and the last error then says why.
    HANDLE File() const { return file.Get(); }
    // The picture is complete: the file stays, and is closed. False, with the last error
    // set, when the system reports a failure; the file is gone then.
    bool Keep();
    // The picture failed: the file is closed and gone.
    void Discard();

    // The created file; or the name that could not be created (the last one tried); or
    // null when no name was built.
    const char* name;
    // The file was created marked for deletion (see CreatePictureFile).
    bool markedAtCreation;
    // Nothing was created because the counter is at its end: a counted name would need a
    // number past the largest one.
    bool counterAtEnd = false;

private:
    FileHandle file;
};

// The largest picture number; the counter never goes past it.
constexpr int lastCounterValue = 2147483647;

// The template's next name for the counter and the format code. A taken name advances
// the counter when the name carries it; otherwise " (2)", " (3)" ... goes in front of
// the extension.
ReservedName ReserveUsualName(SavePath& path, int& counter, unsigned char format);
// "A:\" + counter + format name; a taken name advances the counter.
ReservedName ReserveFloppyName(SavePath& path, int& counter, unsigned char format);
