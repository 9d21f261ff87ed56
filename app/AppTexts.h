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
constexpr char loadSettingsLabel[] = "LoadSettingsFromFile:";

}  // namespace apptexts
