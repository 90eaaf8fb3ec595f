#pragma once

#include "res/BuildInfo.h"

// Texts the program shows outside its string table.
namespace uitext {
constexpr const char* kOpenPdfTitle = "Open";
constexpr const char* kPdfFilter = "pdf文件 (*.pdf)";
constexpr const char* kPdfInitialName = "*.pdf";
constexpr const char* kPdfDefaultSuffix = "pdf";
constexpr const char* kFolderPromptTitle = "选择图片保存目录：";
constexpr const char* kInfoCaption = "信息";
constexpr const char* kExtractionDone = "图片提取完成。";
constexpr const char* kToolExitedWithCode = "图片提取失败：pdfimages 退出码 %1。";
constexpr const char* kToolCrashed = "图片提取失败：pdfimages 异常终止。";
// The tool could not write some of its files (a folder it may not write
// to, a full disk), though it ended normally.
constexpr const char* kToolFilesNotWritten =
    "图片提取失败：pdfimages 有 %1 个图片文件没能完整写出。";
// A cancelled run: how many pictures were converted and how many of the
// tool's own files stay.
constexpr const char* kExtractionCancelled =
    "图片提取已取消。已转换 %1 个图片，%2 个保留为 pdfimages 写出的文件。";
// Saves of the conversion failed (a folder removed or made read-only, a full
// disk, something else holding a result's name): how many, and the type.
constexpr const char* kConversionFailed =
    "图片提取失败：有 %1 个图片没能转换为 %2，pdfimages 写出的文件保留在文件夹中。";
// The output folder went away while the tool ran (a removed USB stick).
constexpr const char* kOutputFolderGone = "图片提取失败：输出文件夹已不存在。";
// The second line of the end message when the tool found nothing.
constexpr const char* kNoImagesOnPages = "第 %1 至 %2 页中没有找到图片。";
// A PDF locked with a user password.
constexpr const char* kPasswordTitle = "PDF 文件已加密";
constexpr const char* kPasswordLabel = "这个 PDF 文件有密码保护。请输入打开它的密码：";
constexpr const char* kPasswordWrongLabel = "密码不正确。请重新输入打开这个 PDF 文件的密码：";
constexpr const char* kPdfLocked = "图片提取失败：PDF 文件有密码保护，没有提取任何图片。";
// What the view draws while the shown picture is being decoded, for a
// picture over the decode limit, and for a folder whose search found none.
constexpr const char* kLoadingPicture = "正在载入 %1…";
constexpr const char* kPictureTooLarge = "%1 太大，无法显示（%2 × %3 像素）。";
// The progress dialog of a run.
constexpr const char* kProgressCaption = "提取图片";
constexpr const char* kProgressToolRunning = "正在从 PDF 文件提取图片……已写出 %1 个文件。";
constexpr const char* kProgressConverting = "正在转换图片……已转换 %1 / %2 个文件。";
constexpr const char* kProgressCancelling = "正在取消……";
constexpr const char* kCancelButton = "取消";
constexpr const char* kStartFailedLine = "CreateProcess failed (%d).\n";
constexpr const char* kToolNotStarted =
    "无法开始提取图片：找不到 pdfimages，或者无法运行它。请安装 poppler-utils 软件包。";
constexpr const char* kMainCaption = "Pdf图片提取";
// The language of Qt's own texts around the program's, whatever the locale.
constexpr const char* kQtLanguage = "zh_CN";
// The settings are kept under this organisation and the application name.
constexpr const char* kSettingsOrganization = "应用程序向导生成的本地应用程序";
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kPreviewPagesEntry = "PreviewPages";
constexpr const char* kRecentFileSection = "Recent File List";
constexpr int kRecentFileCount = 4;
// How the pictures are drawn ("fit", a zoom factor, or absent for the
// natural size) and whether the thumbnail strip shows, kept across runs;
// neither is written while it has its default.
constexpr const char* kViewSection = "View";
constexpr const char* kZoomEntry = "Zoom";
constexpr const char* kThumbnailStripEntry = "ThumbnailStrip";
constexpr const char* kVersionLine = "Orvane " ORVANE_VERSION;
// The application icon, one drawing a size; %1 is the size in pixels.
constexpr const char* kIconPath = ":/res/icons/orvane-%1.png";
// Four square images side by side, one per toolbar button; the same drawn
// again at twice the size.
constexpr const char* kToolbarBitmap = ":/res/toolbar.bmp";
constexpr int kToolbarImageSize = 29;
} // namespace uitext
