// Keys of settings.ini, as the bytes the program writes (code page 1251).
#pragma once
#include "config/HotkeySlot.h"

namespace configtexts {

constexpr char section[] = "SETTINGS";

// Hotkey keys are the Russian captions of the actions, slot by slot.
constexpr const char* hotkeyKeys[hotkeyCount] = {
    "Снимать активное окно",
    "Снимать активное дочернее окно",
    "Снимать клиентскую область",
    "Снимать весь экран",
    "Снимать область",
    "Снимать окно под курсором",
    "Выделять область",
    "Начать автосъёмку",
    "Остановить автосъёмку",
};

constexpr char areaLeft[] = "AREA_LEFT";
constexpr char areaTop[] = "AREA_TOP";
constexpr char areaWidth[] = "AREA_RIGHT";    // holds the width
constexpr char areaHeight[] = "AREA_BOTTOM";  // holds the height
constexpr char onDblShowMain[] = "ON_DBL_SHOW_MAIN";
constexpr char totalPictures[] = "TOTAL_PICTURES";
constexpr char inAutoPause[] = "IN_AUTO_PAUSE";
constexpr char checkMenu[] = "CHECK_MENU";
constexpr char autoAction[] = "AUTO_ACTION";
constexpr char captureWithCursor[] = "CAPTURE_WITH_CURSOR";
constexpr char captureVideo[] = "CAPTURE_VIDEO";
constexpr char showWhereSaveMenu[] = "SHOW_WHERE_SAVE_MENU";
constexpr char compressionType[] = "COMPRESSION_TYPE";
constexpr char jpgQuality[] = "JPG_QUALITY";
constexpr char pathTemplate[] = "PATH_TEMPLATE";
constexpr char correctLeft[] = "COORECT_LEFT";  // this spelling is what existing files hold
constexpr char correctTop[] = "CORRECT_TOP";
constexpr char correctRight[] = "CORRECT_RIGHT";
constexpr char correctBottom[] = "CORRECT_BOTTOM";
constexpr char captureDelay[] = "CAPTURE_DELAY";
constexpr char notifyOnSave[] = "NOTIFY_ON_SAVE";
constexpr char copyOnSave[] = "COPY_ON_SAVE";

// error.log lines of settings.ini's lines that no read takes. A repeated key: the key,
// "=", its value, then start, the line's number, middle, the first line's number.
constexpr char repeatedKeyStart[] = " — ключ повторён (строка ";
constexpr char repeatedKeyMiddle[] = "), взято значение из строки ";
// A repeated section header: "[", the section, "]", then start, the line's number,
// middle, the first header's line number.
constexpr char repeatedSectionStart[] = " — раздел повторён (строка ";
constexpr char repeatedSectionMiddle[] = "), его ключи не прочитаны, взят раздел из строки ";
// A key above any section header: the key, "=", its value, then start, the line's
// number, end.
constexpr char outsideSectionStart[] = " — вне раздела (строка ";
constexpr char outsideSectionEnd[] = ", до первого заголовка раздела), не прочитано";
// After the full path of a settings.ini that Open refused.
constexpr char settingsUndecodable[] =
    ": файл в UTF-16 с ошибкой кодировки не прочитан; настройки по умолчанию, файл не будет перезаписан";
constexpr char settingsBinary[] =
    ": двоичный файл, а не текст, не прочитан; настройки по умолчанию, файл не будет перезаписан";

}  // namespace configtexts
