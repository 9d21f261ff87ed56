/* Waits (at most the seconds given, default 60) until the desktop's taskbar exists. */
#include <windows.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    int seconds = argc > 1 ? atoi(argv[1]) : 60;
    for (int i = 0; i < seconds * 10; ++i) {
        if (FindWindowA("Shell_TrayWnd", NULL)) return 0;
        Sleep(100);
    }
    return 1;
}
