#include "app/SettingsTable.h"

#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "config/ConfigTexts.h"
#include "res/resource.h"

namespace keys = configtexts;

namespace {

using Rule = SettingRule;
using Control = SettingControl;

Setting Number(const char* key, int defaultValue, int* member, Control control, int id) {
    return {key, defaultValue, Rule::number, member, nullptr, control, id, 0, nullptr, 0};
}

Setting Flag(const char* key, int defaultValue, unsigned char* member, int id, int opposite = 0) {
    return {key, defaultValue, Rule::flag, nullptr, member, Control::checkBox, id, opposite, nullptr, 0};
}

}  // namespace

std::array<Setting, settingCount> SettingsOf(CaptureController& c) {
    CaptureMargins& margins = c.grabber.margins;
    return {{
        Number(keys::areaLeft, 0, &c.areaLeft, Control::signedField, IDC_AREA_LEFT),
        Number(keys::areaTop, 0, &c.areaTop, Control::signedField, IDC_AREA_TOP),
        Number(keys::areaWidth, 0, &c.areaWidth, Control::signedField, IDC_AREA_WIDTH),
        Number(keys::areaHeight, 0, &c.areaHeight, Control::signedField, IDC_AREA_HEIGHT),
        Flag(keys::onDblShowMain, 1, &c.onDblShowMain, IDC_DBL_SHOW_MAIN, IDC_DBL_SELECT_AREA),
        {keys::totalPictures, 0, Rule::counter, &c.totalPictures, nullptr, Control::shownField, IDC_TOTAL_PICTURES, 0,
         nullptr, 0},
        Number(keys::inAutoPause, 250, &c.inAutoPause, Control::unsignedField, IDC_AUTO_PAUSE),
        Flag(keys::checkMenu, 0, &c.checkMenu, IDC_CHECK_MENU),
        {keys::autoAction, 1, Rule::number, &c.autoAction, nullptr, Control::list, IDC_AUTO_ACTION, 0,
         apptexts::autoCaptureEntries, 4},
        Flag(keys::captureWithCursor, 1, &c.captureWithCursor, IDC_WITH_CURSOR),
        Flag(keys::captureVideo, 0, &c.captureVideo, IDC_CAPTURE_VIDEO),
        Flag(keys::showWhereSaveMenu, 0, &c.showWhereSaveMenu, IDC_SHOW_WHERE_SAVE, IDC_SAVE_AT_ONCE),
        {keys::compressionType, 1, Rule::format, nullptr, &c.compressionType, Control::list, IDC_FORMAT, 0, formatNames,
         4},
        {keys::jpgQuality, bestJpegQuality, Rule::jpegQuality, nullptr, &c.jpgQuality, Control::unsignedField,
         IDC_JPG_QUALITY, 0, nullptr, 0},
        {keys::pathTemplate, 0, Rule::pathTemplate, nullptr, nullptr, Control::templateField, IDC_PATH_TEMPLATE, 0,
         nullptr, 0},
        Number(keys::correctLeft, 0, &margins.left, Control::signedField, IDC_CORRECT_LEFT),
        Number(keys::correctTop, 0, &margins.top, Control::signedField, IDC_CORRECT_TOP),
        Number(keys::correctRight, 0, &margins.right, Control::signedField, IDC_CORRECT_RIGHT),
        Number(keys::correctBottom, 0, &margins.bottom, Control::signedField, IDC_CORRECT_BOTTOM),
    }};
}

int ValueOf(const Setting& setting) {
    if (setting.number) return *setting.number;
    if (!setting.byte) return 0;
    if (setting.rule == Rule::flag) return *setting.byte != 0 ? 1 : 0;
    return *setting.byte;
}

void SetValue(const Setting& setting, long long value) {
    switch (setting.rule) {
    case Rule::number:
    case Rule::counter: *setting.number = int(value); break;
    case Rule::flag: *setting.byte = value != 0 ? 1 : 0; break;
    case Rule::format: *setting.byte = static_cast<unsigned char>(value); break;
    case Rule::jpegQuality: *setting.byte = static_cast<unsigned char>(JpegQualityOf(value)); break;
    case Rule::pathTemplate: break;
    }
}
