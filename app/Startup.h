// The start-up sequence and the message loop of the program.
#pragma once
#include <windows.h>

int RunGlintcatcher(HINSTANCE instance);
