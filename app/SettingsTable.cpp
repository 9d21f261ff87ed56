#include "app/SettingsTable.h"

#include "app/AppTexts.h"
#include "config/ConfigTexts.h"
#include "output/ImageEncoders.h"
#include "output/SavePath.h"
#include "res/resource.h"


namespace keys = configtexts;

namespace {

using Control = SettingControl;

int AsStored(int number, bool, const char*&) { return number; }
int AsInt(long long value) { return int(value); }
int AsFlag(int number, bool, const char*&) { return number != 0 ? 1 : 0; }
int FlagOf(long long value) { return value != 0 ? 1 : 0; }
// A counter below 0 names no picture: it reads as 0; above the largest it is the largest.
int AsCounter(int number, bool, const char*&) { return number < 0 ? 0 : number; }
// A code beyond the table, up to 255, stays as stored, and every save then fails with its
// own line; a number beyond a byte is not cut to its low bits into a valid code.
int AsFormat(int number, bool fits, const char*& refusal) {
    if (fits && number >= 0 && number <= 255) return number;
    refusal = apptexts::noFormat;
    return noPictureFormat;
}
int FormatOf(long long value) { return static_cast<unsigned char>(value); }
int AsQuality(int number, bool, const char*&) { return JpegQualityOf(number); }
int QualityOf(long long value) { return JpegQualityOf(value); }
int DelayOf(long long value) { return value < 0 ? 0 : value > maxCaptureDelay ? maxCaptureDelay : int(value); }
int AsDelay(int number, bool, const char*&) { return DelayOf(number); }
int NoNumber(int, bool, const char*&) { return 0; }
int NoDialogNumber(long long) { return 0; }

constexpr Setting Number(const char* key, int defaultValue, int Settings::*member, Control control, int id) {
    return {key, defaultValue, &rules::number, member, control, id, 0, nullptr, 0};
}

constexpr Setting Flag(const char* key, int defaultValue, int Settings::*member, int id, int opposite = 0) {
    return {key, defaultValue, &rules::flag, member, Control::checkBox, id, opposite, nullptr, 0};
}

}  // namespace

namespace rules {
const SettingRule number = {AsStored, AsInt, apptexts::notAsWritten, false};
const SettingRule flag = {AsFlag, FlagOf, apptexts::notAFlag, false};
const SettingRule counter = {AsCounter, AsInt, apptexts::notAsWritten, false};
const SettingRule format = {AsFormat, FormatOf, apptexts::notAsWritten, false};
const SettingRule jpegQuality = {AsQuality, QualityOf, apptexts::notAsWritten, false};
const SettingRule captureDelay = {AsDelay, DelayOf, apptexts::notAsWritten, false};
const SettingRule pathTemplate = {NoNumber, NoDialogNumber, apptexts::notAsWritten, true};
}  // namespace rules

const std::array<Setting, settingCount> settingRows = {{
    Number(keys::areaLeft, 0, &Settings::areaLeft, Control::signedField, IDC_AREA_LEFT),
    Number(keys::areaTop, 0, &Settings::areaTop, Control::signedField, IDC_AREA_TOP),
    Number(keys::areaWidth, 0, &Settings::areaWidth, Control::signedField, IDC_AREA_WIDTH),
    Number(keys::areaHeight, 0, &Settings::areaHeight, Control::signedField, IDC_AREA_HEIGHT),
    Flag(keys::onDblShowMain, 1, &Settings::onDblShowMain, IDC_DBL_SHOW_MAIN, IDC_DBL_SELECT_AREA),
    {keys::totalPictures, 0, &rules::counter, &Settings::totalPictures, Control::shownField, IDC_TOTAL_PICTURES, 0,
     nullptr, 0},
    Number(keys::inAutoPause, 250, &Settings::inAutoPause, Control::unsignedField, IDC_AUTO_PAUSE),
    Flag(keys::checkMenu, 0, &Settings::checkMenu, IDC_CHECK_MENU),
    {keys::autoAction, 1, &rules::number, &Settings::autoAction, Control::list, IDC_AUTO_ACTION, 0,
     apptexts::autoCaptureEntries, 4},
    Flag(keys::captureWithCursor, 1, &Settings::captureWithCursor, IDC_WITH_CURSOR),
    Flag(keys::captureVideo, 0, &Settings::captureVideo, IDC_CAPTURE_VIDEO),
    Flag(keys::showWhereSaveMenu, 0, &Settings::showWhereSaveMenu, IDC_SHOW_WHERE_SAVE, IDC_SAVE_AT_ONCE),
    {keys::compressionType, 1, &rules::format, &Settings::compressionType, Control::list, IDC_FORMAT, 0,
     pictureFormatNames.data(), int(pictureFormatCount)},
    {keys::jpgQuality, bestJpegQuality, &rules::jpegQuality, &Settings::jpgQuality, Control::unsignedField,
     IDC_JPG_QUALITY, 0, nullptr, 0},
    {keys::pathTemplate, 0, &rules::pathTemplate, nullptr, Control::templateField, IDC_PATH_TEMPLATE, 0, nullptr, 0},
    Number(keys::correctLeft, 0, &Settings::correctLeft, Control::signedField, IDC_CORRECT_LEFT),
    Number(keys::correctTop, 0, &Settings::correctTop, Control::signedField, IDC_CORRECT_TOP),
    Number(keys::correctRight, 0, &Settings::correctRight, Control::signedField, IDC_CORRECT_RIGHT),
    Number(keys::correctBottom, 0, &Settings::correctBottom, Control::signedField, IDC_CORRECT_BOTTOM),
    {keys::captureDelay, 0, &rules::captureDelay, &Settings::captureDelay, Control::unsignedField, IDC_CAPTURE_DELAY,
     0, nullptr, 0},
    Flag(keys::notifyOnSave, 1, &Settings::notifyOnSave, IDC_NOTIFY_ON_SAVE),
    Flag(keys::copyOnSave, 0, &Settings::copyOnSave, IDC_COPY_ON_SAVE),
}};

std::string WrittenText(const Settings& settings, const Setting& row) {
    if (row.rule->isTemplate) return settings.templateFromUser ? settings.pathTemplate : std::string();
    return std::to_string(settings.*row.member);
}
