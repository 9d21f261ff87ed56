// Texts of the application shell, as the bytes the program uses (code page 1251).
#pragma once

namespace apptexts {

constexpr char productTitle[] = "Glintcatcher v3.1";  // mutex, tray tip, caption
constexpr char windowClass[] = "GC_Window";
constexpr char taskbarCreated[] = "TaskbarCreated";
constexpr char alreadyRunning[] = "Glintcatcher уже запущен";
constexpr char outOfMemory[] = "Недостаточно памяти для запуска Glintcatcher";
constexpr char settingsPathTooLong[] =
    "Путь к текущей папке слишком длинный: settings.ini не помещается в 260 символов";
constexpr char settingsFileName[] = "\\settings.ini";
constexpr char errorLogFileName[] = "\\error.log";
constexpr char mdiChildNotFound[] = "Дочернее окно не найдено";
constexpr char areaNotSet[] = "Область снимка не задана";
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
constexpr char autorunNotDeleted[] = "Автозапуск не выключен (HKEY_LOCAL_MACHINE\\...\\Run)";

}  // namespace apptexts
