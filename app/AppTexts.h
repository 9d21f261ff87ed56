// Texts of the application shell, as the bytes the program uses (code page 1251).
#pragma once

#include "res/Version.h"

namespace apptexts {

constexpr char productTitle[] = GC_PRODUCT_TITLE;  // mutex, tray tip, caption, Run value
constexpr char windowClass[] = GC_WINDOW_CLASS;
// The running program's folder, read by the installer: this followed by the process id
// (a name of the session's own, as names without a prefix are).
constexpr char startFolderName[] = "GC_StartFolder.";
constexpr char taskbarCreated[] = "TaskbarCreated";
constexpr char alreadyRunning[] = "Glintcatcher уже запущен";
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
constexpr char autorunNotWritten[] = "Автозапуск не включён (HKEY_CURRENT_USER\\...\\Run)";
// After the file name: a device or anything else that is no file on a disk.
constexpr char notDiskFile[] = ": это не файл на диске (устройство, канал или путь не на диске), снимок не сохранён";
// After the file name: a colon that is no drive's would name a stream of another file.
constexpr char streamName[] = ": двоеточие не после буквы диска (поток файла), снимок не сохранён";
// The tray tip after a saved picture: the time, then the file's full path.
constexpr char savedTipFormat[] = "Снимок сохранён в %02d:%02d:%02d\r\n";
// Asked when the extension that a Save As name received names a file that exists: the
// dialog's own overwrite prompt saw the name without it.
constexpr char replacePrompt[] = "Файл %s уже существует.\nЗаменить его?";
constexpr char counterAtEnd[] =
    "Счётчик снимков дошёл до предела 2147483647, снимок не сохранён: "
    "«Сброс» в окне настроек начинает счёт заново";
constexpr char autorunNotDeleted[] = "Автозапуск не выключен (HKEY_CURRENT_USER\\...\\Run)";
// An older version's machine-wide value that this user may not remove.
constexpr char autorunMachineValueKept[] =
    "Автозапуск остаётся в HKEY_LOCAL_MACHINE\\...\\Run (значение администратора), "
    "перенести его в HKEY_CURRENT_USER не удалось";
constexpr char autorunMachineValueRemains[] =
    "Автозапуск не выключен: значение администратора в HKEY_LOCAL_MACHINE\\...\\Run осталось";

// Settings that cannot be used as written: error.log lines (the key and its text come
// first) and the settings dialog's refusals.
constexpr char numberOutOfRange[] = ": число вне диапазона, взято ";
constexpr char noKeyCombination[] = " — не сочетание клавиш, горячая клавиша не назначена";
constexpr char noFormat[] = " — нет такого формата (0 BMP, 1 PNG, 2 JPG, 3 GIF), снимки не сохраняются";
constexpr char templateTooLongStart[] = "PATH_TEMPLATE не принят: ";
constexpr char templateTooLongEnd[] = " символов, допустимо не больше 259; снимки сохраняются в ";
// A hotkey of settings.ini that an earlier key already has; that key's name between.
constexpr char sameKeyAsStart[] = " — это сочетание уже у «";
constexpr char sameKeyAsEnd[] = "», горячая клавиша не назначена";
constexpr char notAsWritten[] = " — записано не так, как пишет программа, взято ";
constexpr char notAFlag[] = " — флаг пишется как 0 или 1, взято ";
constexpr char notANumber[] = " — не число, взято значение по умолчанию ";
constexpr char outsideCodePage[] = " — есть символы вне кодовой страницы 1251, взято значение по умолчанию ";
// After the full path of settings.ini.
constexpr char settingsTooLarge[] =
    ": файл больше 1 МБ не прочитан; настройки по умолчанию, файл не будет перезаписан";
constexpr char settingsUnreadable[] = ": файл не прочитан; настройки по умолчанию, файл не будет перезаписан";
constexpr char autoPauseOutOfRange[] =
    " мс: автосъёмка не начата, интервал IN_AUTO_PAUSE должен быть от 100 мс до 24 ч (86400000 мс)";
constexpr char captureFailed[] = "Снимок не сделан";
// A window mode's window is not on the screen: nothing to capture.
constexpr char windowMinimised[] = "Окно свёрнуто, снимок не сделан";
constexpr char windowHidden[] = "Окно скрыто, снимок не сделан";
constexpr char windowWithoutSize[] = "У окна нет размера, снимок не сделан";
constexpr char templateTooLongTyped[] =
    "Шаблон пути слишком длинный: %u символов, допустимо не больше 259 (с точкой в конце).";
// The two actions whose fields hold the same combination follow, each in quotes.
constexpr char sameHotkeyTwice[] = "Одно и то же сочетание клавиш назначено двум действиям: «%s» и «%s». "
                                   "Назначьте одному из них другое или очистите его поле.";
constexpr char captureDelayRefused[] = "Задержка снимка должна быть числом от 0 до 30 с.";
// The notification after a saved picture (its title; the file's path is its text), and
// after a copy to the clipboard.
constexpr char savedNotice[] = "Снимок сохранён";
constexpr char savedAndCopiedNotice[] = "Снимок сохранён и скопирован в буфер обмена";
constexpr char copiedNotice[] = "Снимок скопирован в буфер обмена";
constexpr char copiedNoticeText[] = "Вставьте его в другую программу: Ctrl+V";
// The tray tip while a delayed capture waits: the seconds left.
constexpr char delayTipFormat[] = "Снимок через %d с (Esc или та же клавиша — отмена)";
// The shell's program that shows a file selected in its folder, in the Windows folder.
constexpr char explorerName[] = "\\explorer.exe";
constexpr char explorerSelect[] = "/select,";
constexpr char autoPauseRefused[] =
    "Задержка автосъёмки должна быть числом от 100 до 86400000 мс (24 ч).";

}  // namespace apptexts
