// Resource ids of glintcatcher.exe, shared by the .rc file and the code.
#pragma once

// Icons
#define IDI_TRAY_NORMAL 130
#define IDI_TRAY_ERROR 137

// Menus
#define IDM_SETTINGS_BAR 132
#define IDM_POPUPS 134

// Sub-menus of IDM_POPUPS
#define POPUP_TRAY 0
#define POPUP_AREA 1
#define POPUP_WHERE_SAVE 2

// Dialogs
#define IDD_ABOUT 103
#define IDD_SETTINGS 133
#define IDD_AREA_OVERLAY 135

// Tray menu (sub-menu 0)
#define CMD_ABOUT 32784
#define CMD_EXIT 32785
#define CMD_SETTINGS 32799
#define CMD_SNAPSHOT 32800

// Area overlay menu (sub-menu 1)
#define CMD_AREA_SAVE 32789
#define CMD_AREA_CANCEL 32791

// Where-to-save menu (sub-menu 2)
#define CMD_SAVE_USUAL 32804
#define CMD_SAVE_FLOPPY 32808
#define CMD_SAVE_AS 32809
#define CMD_SAVE_DISCARD 32810
#define CMD_SAVE_CLIPBOARD 32812

// Settings dialog controls
#define IDC_TOTAL_PICTURES 1036

// Version resource
#define IDV_VERSION 1
