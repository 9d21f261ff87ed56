// Texts of the error log, as the bytes the program writes (code page 1251).
#pragma once

namespace diagtexts {

constexpr const char* registrationLabels[9] = {
    " регистрация HK_ACTIVE_WINDOW ",
    " регистрация HK_ACTIVE_CHILD ",
    " регистрация HK_ACTIVE_CLIENT ",
    " регистрация HK_FULL_SCREEN ",
    " регистрация HK_AREA ",
    " регистрация HK_WINDOWUNDERCURSOR ",
    " регистрация HK_SELECTAREA ",
    " регистрация HK_START_AUTO ",
    " регистрация HK_STOP_AUTO ",
};
constexpr char otherLabel[] = " ";
// Stands in for the system's text when it has none for a code.
constexpr char unknownErrorFormat[] = "Ошибка %lu\r\n";
// The summary of a failure that repeated, after its last text: the count and "раз" or,
// after 2 to 4 (not 12 to 14), "раза".
constexpr char repeatedFormat[] = "ещё %lu %s\r\n";
constexpr char times[] = "раз";
constexpr char timesFew[] = "раза";

}  // namespace diagtexts
