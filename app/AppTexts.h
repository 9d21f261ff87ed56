// Texts of the application shell, as the bytes the program uses (code page 1251).
#pragma once

#include "res/Version.h"

namespace apptexts {

constexpr char productTitle[] = "Glintcatcher v" GC_VERSION_TEXT;  // mutex, tray tip, caption, Run value
constexpr char windowClass[] = "GC_Window";
constexpr char taskbarCreated[] = "TaskbarCreated";
constexpr char alreadyRunning[] = "Glintcatcher уже запущен";
constexpr char outOfMemory[] = "Недостаточно памяти для запуска Glintcatcher";
constexpr char settingsPathTooLong[] =
    "Путь к текущей папке слишком длинный: settings.ini не помещается в 260 символов";
constexpr char startFolderUnavailable[] = "Не удаётся открыть папку настроек (/dir): ";
constexpr char settingsFileName[] = "\\settings.ini";
constexpr char errorLogFileName[] = "\\error.log";
constexpr char mdiChildNotFound[] = "Дочернее окно не найдено";
constexpr char areaNotSet[] = "Область снимка не задана";
constexpr char areaOffScreen[] = "Область снимка лежит вне всех мониторов";
constexpr char pickerNotStarted[] = "Не удалось начать выбор окна под курсором";
constexpr char pickedWindowGone[] = "Выбранное окно больше не существует";
constexpr char loadSettingsLabel[] = "LoadSettingsFromFile:";
constexpr char settingsDialogLabel[] = "SetSettingsFromDlg:";

// The settings dialog's auto-capture list, as added; the control sorts it.
constexpr const char* autoCaptureEntries[4] = {"Активное окно", "Клиентскую область", "Весь экран", "Область"};
constexpr char guideFileName[] = "\\help\\readme.html";
// The guide's full path follows; no browser showed it.
constexpr char guideNotShown[] = "Браузер не открыл руководство: ";
constexpr char mediaFileName[] = "\\cap.dat";
constexpr char shellOpen[] = "open";
constexpr char autorunNotWritten[] = "Автозапуск не включён (HKEY_LOCAL_MACHINE\\...\\Run)";
// After the file name: a device or anything else that is no file on a disk.
constexpr char notDiskFile[] = ": это не файл на диске (имя устройства), снимок не сохранён";
constexpr char counterAtEnd[] =
    "Счётчик снимков дошёл до предела 2147483647, снимок не сохранён: "
    "«Сброс» в окне настроек начинает счёт заново";
constexpr char autorunNotDeleted[] = "Автозапуск не выключен (HKEY_LOCAL_MACHINE\\...\\Run)";

// Settings that cannot be used as written: error.log lines (the key and its text come
// first) and the settings dialog's refusals.
constexpr char numberOutOfRange[] = ": число вне диапазона, взято ";
constexpr char noKeyCombination[] = " — не сочетание клавиш, горячая клавиша не назначена";
constexpr char noFormat[] = " — нет такого формата (0 BMP, 1 PNG, 2 JPG, 3 GIF), снимки не сохраняются";
constexpr char templateTooLongStart[] = "PATH_TEMPLATE не принят: ";
constexpr char templateTooLongEnd[] = " символов, допустимо не больше 259; снимки сохраняются в ";
constexpr char settingsUtf8Lossy[] =
    "settings.ini в UTF-8: символы, которых нет в кодовой странице 1251, заменены на «?»";
constexpr char settingsUtf8NotConverted[] =
    "settings.ini в UTF-8 не переписан в кодовой странице 1251: русские ключи не прочитаны";
constexpr char autoPauseOutOfRange[] =
    " мс: автосъёмка не начата, интервал IN_AUTO_PAUSE должен быть от 100 мс до 24 ч (86400000 мс)";
constexpr char captureFailed[] = "Снимок не сделан";
constexpr char templateTooLongTyped[] =
    "Шаблон пути слишком длинный: %u символов, допустимо не больше 259 (с точкой в конце).";
constexpr char autoPauseRefused[] =
    "Задержка автосъёмки должна быть числом от 100 до 86400000 мс (24 ч).";

}  // namespace apptexts
