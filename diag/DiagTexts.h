// Texts of the error log, as the bytes the program writes (code page 1251).
#pragma once

namespace diagtexts {

// Around the action's name on lines about a hotkey registration.
constexpr char registrationStart[] = " регистрация «";
constexpr char registrationEnd[] = "» ";
constexpr char otherLabel[] = " ";
// Stands in for the system's text when it has none for a code.
constexpr char unknownErrorFormat[] = "Ошибка %lu\r\n";
// The summary of a failure that repeated, after its last text: the count and "раз" or,
// after 2 to 4 (not 12 to 14), "раза".
constexpr char repeatedFormat[] = "ещё %lu %s\r\n";
constexpr char times[] = "раз";
constexpr char timesFew[] = "раза";

}  // namespace diagtexts
