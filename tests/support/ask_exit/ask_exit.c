/* Asks the running Glintcatcher to end as its tray menu's "Выход" does (hotkeys
 * unregistered, settings.ini written, tray icon removed). Exit code 0 when the request
 * was delivered, 1 when no Glintcatcher window exists. */
#include <windows.h>

#include "res/resource.h"

int main(void) {
    HWND window = FindWindowA("GC_Window", NULL);
    /* Posted like the menu's own command: the program's loop handles it, also the
     * nested loop of an open menu or dialog. */
    return window && PostMessageA(window, WM_COMMAND, CMD_EXIT, 0) ? 0 : 1;
}
