// OLE on this thread for one scope: OleInitialize, and OleUninitialize at the end when
// the initialisation counted (S_OK or S_FALSE). Header-only, shared by every folder.
#pragma once
#include <windows.h>
#include <ole2.h>

class OleSession {
public:
    OleSession() : initialized(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleSession() {
        if (initialized) OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

private:
    bool initialized;
};
