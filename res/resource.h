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

// Settings dialog menu bar (menu IDM_SETTINGS_BAR)
#define CMD_DLG_ABOUT 32777
#define CMD_DLG_GUIDE 32778
#define CMD_DLG_EXIT 32780

// Settings dialog controls
#define IDC_OK 1017
#define IDC_CANCEL 1018
#define IDC_PICK_AREA 1013
#define IDC_CHECK_MENU 1025
#define IDC_AUTO_PAUSE 1026
#define IDC_DBL_SHOW_MAIN 1027
#define IDC_DBL_SELECT_AREA 1028
#define IDC_AREA_HEIGHT 1029
#define IDC_AREA_WIDTH 1030
#define IDC_AREA_TOP 1031
#define IDC_AREA_LEFT 1033
#define IDC_AUTO_ACTION 1035
#define IDC_TOTAL_PICTURES 1036
#define IDC_WITH_CURSOR 1038
#define IDC_CAPTURE_VIDEO 1039
#define IDC_FORMAT 1040
#define IDC_JPG_QUALITY 1041
#define IDC_CORRECT_TOP 1043
#define IDC_CORRECT_LEFT 1044
#define IDC_CORRECT_RIGHT 1045
#define IDC_CORRECT_BOTTOM 1046
#define IDC_SAVE_AT_ONCE 1051
#define IDC_SHOW_WHERE_SAVE 1052
#define IDC_PATH_TEMPLATE 1054
#define IDC_AUTORUN 1055
#define IDC_BROWSE 1068
#define IDC_OPEN_FOLDER 1069
#define IDC_RESET_COUNTER 1070
// After the capture key: the delay, the notification, the clipboard
#define IDC_CAPTURE_DELAY 1071
#define IDC_NOTIFY_ON_SAVE 1072
#define IDC_COPY_ON_SAVE 1073
#define IDC_HOTKEY_FIRST 2000  // 2000 + slot index, slots 0 to 8

// About box controls
#define IDC_ABOUT_ICON 1056
#define IDC_ABOUT_TITLE 1057
#define IDC_ABOUT_LICENCE 1058
#define IDC_ABOUT_GUIDE 1059
#define IDC_ABOUT_SETTINGS 1060
#define IDC_ABOUT_ERROR_LOG 1061

// Version resource
#define IDV_VERSION 1
