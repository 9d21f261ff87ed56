// Texts of the error log, as the bytes the program writes (code page 1251).
#pragma once

namespace diagtexts {

// Around the action's name on lines about a hotkey registration.
constexpr char registrationStart[] = " регистрация «";
constexpr char registrationEnd[] = "» ";
constexpr char otherLabel[] = " ";
// Stands in for the system's text when it has none for a code.
constexpr char unknownErrorFormat[] = "Ошибка %lu\r\n";

}  // namespace diagtexts
