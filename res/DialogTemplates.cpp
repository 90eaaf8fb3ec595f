#include "res/DialogTemplates.h"

#include "res/BuildInfo.h"
#include "res/ResourceIds.h"
#include "res/UiText.h"

namespace {
using Kind = DialogControl::Kind;
constexpr int kNoId = DialogControl::kNoId;
} // namespace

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

namespace {
// How the pictures are viewed: the 查看 menu and its keys.
constexpr const char* kAboutViewing =
    "3.\"查看\"菜单：适合窗口(F)、实际大小(Ctrl+0)、放大(Ctrl+=)、缩小(Ctrl+-)、全屏(F11，Esc"
    "退出)、缩略图栏、复制图片(Ctrl+C)。Ctrl+滚轮缩放，滚轮上下滚动，Shift+滚轮左右滚动。";
} // namespace

const DialogTemplate& DialogTemplates::aboutBox()
{
    static const DialogTemplate dialog{
        "关于 Orvane",
        "宋体",
        235,
        // Taller than the classic box by the third paragraph, on viewing.
        185,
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
            {kNoId, Kind::Text, kAboutViewing, 40, 135, 174, 42},
        },
    };
    return dialog;
}
