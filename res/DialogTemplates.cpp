/*
 * Describes three dialogs as constant data: title, font, width, height, then the controls. A
 * control's row gives its id, kind, text, x, y, width and height, and a name where its own text
 * can't serve as one. Nothing is laid out automatically, so a changed size or text means adjusting
 * the neighbours by hand. Each template is built on first use and shared afterwards.
 */
#include "res/DialogTemplates.h"

#include "res/BuildInfo.h"
#include "res/ResourceIds.h"
#include "res/UiText.h"

namespace {
using Kind = DialogControl::Kind;
// Shared by the fixed texts and the icon, so it can't single out a control.
constexpr int kNoId = DialogControl::kNoId;
} // namespace

// The radio buttons stand in three columns at x = 22, 82 and 147, and their rows follow the ids
// from 1000 to 1007. No choice is preset here.
const DialogTemplate& DialogTemplates::outputType()
{
    static const DialogTemplate dialog{
        "图片输出类型:",
        "MS Shell Dlg",
        309,
        118,
        {
            {ids::IDOK, Kind::DefPushButton, "OK", 252, 7, 50, 14},
            {ids::IDCANCEL, Kind::PushButton, "Cancel", 252, 24, 50, 14},
            {ids::IDC_RADIO_JPG, Kind::AutoRadioButton, "jpg", 22, 17, 25, 10},
            {ids::IDC_RADIO_TIFF, Kind::AutoRadioButton, "tiff", 82, 17, 24, 10},
            {ids::IDC_RADIO_BMP, Kind::AutoRadioButton, "bmp", 147, 17, 29, 10},
            {ids::IDC_RADIO_WBMP, Kind::AutoRadioButton, "wbmp", 22, 43, 35, 10},
            {ids::IDC_RADIO_PGM, Kind::AutoRadioButton, "pgm", 82, 43, 29, 10},
            {ids::IDC_RADIO_PPM, Kind::AutoRadioButton, "ppm", 147, 43, 29, 10},
            {ids::IDC_RADIO_PNG, Kind::AutoRadioButton, "png", 22, 66, 28, 10},
            {ids::IDC_RADIO_PBM, Kind::AutoRadioButton, "pbm", 82, 66, 29, 10},
        },
    };
    return dialog;
}

// The page range reads as one sentence across five controls: the radio button ends at 14 + 30 =
// 44, the first box spans 46 to 86, the text 90 to 118, the second box 120 to 160. Widening one
// means moving those after it. Texts beside a spin box sit 3 lower than it, which centres them on
// its height of 14. The spin boxes get no range or value here.
const DialogTemplate& DialogTemplates::extractionOptions()
{
    static const DialogTemplate dialog{
        "提取选项",
        "MS Shell Dlg",
        270,
        // One row taller than the classic box, for 按页面上的样子保存.
        192,
        {
            {ids::IDOK, Kind::DefPushButton, "确定", 213, 7, 50, 14},
            {ids::IDCANCEL, Kind::PushButton, "取消", 213, 24, 50, 14},
            {kNoId, Kind::Text, "搜索的页：", 7, 7, 120, 9},
            {ids::IDC_PAGES_FIRST_THREE, Kind::AutoRadioButton, "第 1 至 3 页", 14, 19, 120, 10},
            {ids::IDC_PAGES_ALL, Kind::AutoRadioButton, "全部页", 14, 32, 120, 10},
            {ids::IDC_PAGES_RANGE, Kind::AutoRadioButton, "从第", 14, 46, 30, 10},
            {ids::IDC_FIRST_PAGE, Kind::SpinBox, "", 46, 44, 40, 14, "从第几页"},
            {kNoId, Kind::Text, "页到第", 90, 47, 28, 9},
            {ids::IDC_LAST_PAGE, Kind::SpinBox, "", 120, 44, 40, 14, "到第几页"},
            {kNoId, Kind::Text, "页", 164, 47, 12, 9},
            {ids::IDC_KEEP_JPEG, Kind::AutoCheckBox, "JPEG 图片保持原样（不重新压缩）", 7, 68, 200,
             10},
            {kNoId, Kind::Text, "JPEG 质量：", 7, 85, 50, 9},
            {ids::IDC_JPEG_QUALITY, Kind::SpinBox, "", 60, 82, 50, 14, "JPEG 质量"},
            {ids::IDC_PAGE_NAMES, Kind::AutoCheckBox, "文件名包含页码", 7, 104, 200, 10},
            {ids::IDC_SKIP_DUPLICATES, Kind::AutoCheckBox, "跳过重复的图片", 7, 120, 200, 10},
            {ids::IDC_SKIP_SMALL, Kind::AutoCheckBox, "跳过小于", 7, 138, 44, 10},
            {ids::IDC_SMALL_SIZE, Kind::SpinBox, "", 53, 136, 44, 14, "最小像素数"},
            {kNoId, Kind::Text, "像素的图片", 101, 139, 60, 9},
            {ids::IDC_AS_ON_PAGE, Kind::AutoCheckBox, "按页面上的样子保存", 7, 158, 200, 10},
        },
    };
    return dialog;
}

// The paragraphs are stacked with gaps of 2: the third starts at 135 and is 96 high, so it ends at
// 231 and the fourth starts at 233. That one ends at 291, leaving 7 of the height of 298. A longer
// paragraph needs more height, a shift of those below it and a taller dialog. The icon's text is a
// path with %1 still in it, to be filled with a size before loading.
const DialogTemplate& DialogTemplates::aboutBox()
{
    static const DialogTemplate dialog{
        "关于 Orvane",
        "宋体",
        235,
        // Taller than the classic box by two paragraphs: the extraction
        // choices and viewing.
        298,
        {
            {kNoId, Kind::Icon, uitext::kIconPath, 11, 17, 20, 20, "Orvane 图标"},
            {kNoId, Kind::Text, "Orvane " ORVANE_VERSION " 版", 40, 10, 119, 8},
            {kNoId, Kind::Text, "Orvane 开发组出品，保留所有权利。", 40, 25, 166, 16},
            {ids::IDOK, Kind::DefPushButton, "确定", 178, 7, 50, 16},
            {kNoId, Kind::Text, "使用方法：", 40, 49, 174, 11},
            {kNoId, Kind::Text,
             "1.点击带剪刀形状的\"从Pdf文件提取图片\"按钮，然后按提示依次选择要提取图片的pdf文件；"
             "选择提取到的pdf图片要放置的文件夹；选择pdf图片要保存的图片类型。"
             "选择完成后程序即自动开始提取pdf内的图片，并保存到选定的文件夹内。",
             40, 61, 174, 46},
            {kNoId, Kind::Text,
             "2.提取完成后程序将会显示文件夹内所保存的pdf图片，点击三角形的\"上一图片\","
             "\"下一图片\""
             "依次显示各个图片。",
             40, 109, 174, 24},
            {kNoId, Kind::Text, uitext::kAboutOptionsParagraph, 40, 135, 174, 96},
            {kNoId, Kind::Text, uitext::kAboutViewingParagraph, 40, 233, 174, 58},
        },
    };
    return dialog;
}
