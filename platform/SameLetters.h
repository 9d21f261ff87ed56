// Two comparisons of letters regardless of their case, each for its own kind of text.
// Header-only, shared by every folder.
#pragma once
#include <windows.h>

#include <cstddef>

// The first `length` characters, with ASCII letters of either case alike and every other
// byte only itself: for the fixed ASCII names the system knows (devices, extensions).
inline bool SameAsciiLetters(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The first `length` characters as the system compares the user's texts (paths with
// Cyrillic letters): every letter of the code page in either case alike.
inline bool SameLettersOfAnyAlphabet(const char* a, const char* b, size_t length) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, int(length), b, int(length)) == CSTR_EQUAL;
}
