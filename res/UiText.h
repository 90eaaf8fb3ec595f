#pragma once

#include "res/BuildInfo.h"

// Texts the program shows outside its string table.
namespace uitext {
constexpr const char* kOpenPdfTitle = "Open";
constexpr const char* kPdfFilter = "pdf文件 (*.pdf)";
constexpr const char* kPdfInitialName = "*.pdf";
constexpr const char* kPdfDefaultSuffix = "pdf";
constexpr const char* kFolderPromptTitle = "选择图片保存目录：";
// A folder typed into the folder prompt that does not exist; %1 is it.
constexpr const char* kMakeFolderQuestion = "文件夹 %1 不存在，要新建吗？";
constexpr const char* kMakeFolderButton = "新建";
constexpr const char* kFolderNotMade = "无法新建文件夹 %1（%2）。";
// The folder chosen holds pictures or tool files of an earlier run that
// this one could overwrite; %1 is how many.
constexpr const char* kEarlierPictures = "这个文件夹中已有 %1 个 pdf- 图片，提取会覆盖它们。";
constexpr const char* kIntoNewSubfolderButton = "放到新的子文件夹";
constexpr const char* kOverwriteButton = "覆盖";
constexpr const char* kSubfolderNotMade = "无法在 %1 中新建子文件夹（%2）。";
// Another extraction, alive, writes into the folder chosen.
constexpr const char* kOtherRunWriting =
    "另一个提取正在写入这个文件夹，两个提取的图片会互相覆盖。仍要开始吗？";
constexpr const char* kStartAnywayButton = "仍要开始";
constexpr const char* kInfoCaption = "信息";
constexpr const char* kExtractionDone = "图片提取完成。";
constexpr const char* kToolExitedWithCode = "图片提取失败：pdfimages 退出码 %1。";
constexpr const char* kToolCrashed = "图片提取失败：pdfimages 异常终止。";
// One of the copies of the tool over chunks of the pages could not be
// started (the system refused another process); %1 is the system's reason.
constexpr const char* kToolCopyNotStarted = "图片提取失败：有一个 pdfimages 没能启动（%1）。";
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
// The pictures that had reached the output folder before it went; they
// are wherever it went.
constexpr const char* kMovedInWentWithFolder = "已写出的 %1 个文件随原来的文件夹一起被移走或删除。";
// A locked PDF that the program could not read to open it with the
// password; %1 is the reason.
constexpr const char* kLockedPdfUnreadable = "图片提取失败：无法打开这个加密的 PDF 文件（%1）。";
// The output folder is there after the tool but cannot be entered (its
// permissions changed, something else took its name); %1 is the folder.
constexpr const char* kOutputFolderNotEntered =
    "图片提取失败：无法进入输出文件夹 %1，pdfimages 写出的文件保留在文件夹中。";
// The second line of the end message when the tool found nothing; %1 is
// the pages searched in words.
constexpr const char* kNoImagesOnPages = "%1中没有找到图片。";
// The pages searched, in words.
constexpr const char* kPageRange = "第 %1 至 %2 页";
constexpr const char* kAllPages = "全部页";
// The second line of the end message when the tool found images.
constexpr const char* kPagesSearched = "已搜索%1。";
// The PDF ends before the first page asked for: its page count, and the
// pages asked for in words.
constexpr const char* kPagesNotInPdf = "图片提取失败：PDF 文件只有 %1 页，没有%2。";
// Further lines of the end message, each only when its count is not 0.
constexpr const char* kBilevelAsPng = "%1 个黑白图片保存为 PNG（JPEG 不适合黑白图片）。";
constexpr const char* kJpegKept = "%1 个 JPEG 图片保持原样。";
constexpr const char* kDuplicatesSkipped = "跳过了 %1 个重复的图片。";
constexpr const char* kSmallSkipped = "跳过了 %1 个小于 %2 像素的图片。";
// Repeated or small pictures were to be skipped, and which they are could
// not be decided (memory ran out): every picture was converted.
constexpr const char* kSkipFailed = "没能判断哪些图片重复或太小，所有图片都已转换。";
// The About box's third paragraph: the pages searched by default and what
// the options and the newer commands do.
constexpr const char* kAboutOptionsParagraph =
    "3.默认只提取第 1 至 3 页中的图片。\"抓图动作\"菜单中的\"提取选项…\"可以选择全部页或"
    "从第几页到第几页、JPEG 图片保持原样（不重新压缩）、JPEG 质量、文件名包含页码、"
    "跳过重复的图片、跳过小图片和按页面上的样子保存（蒙版成为透明度，图片按页面摆正，"
    "写入页面上的分辨率和颜色配置文件）；黑白图片不保存为 JPEG，而保存为 PNG。\"打开图片文件夹\"在"
    "文件管理器中打开图片所在的文件夹。把 PDF 文件拖到窗口上，或在命令行上给出它，"
    "也会开始提取。打开 PDF 时可以选择多个文件，也可以拖入多个 PDF 文件或文件夹，"
    "每个 PDF 提取到以它命名的子文件夹中。";
// How the pictures are viewed: the 查看 menu and its keys.
constexpr const char* kAboutViewingParagraph =
    "4.\"查看\"菜单：适合窗口(F)、实际大小(Ctrl+0)、放大(Ctrl+=)、缩小(Ctrl+-)、平滑放大、全屏(F11，Esc"
    "退出)、缩略图栏、复制图片(Ctrl+C)、复制文件路径(Ctrl+Shift+C)。Ctrl+滚轮缩放，滚轮上下滚动，Shift+滚轮左右滚动。"
    "\"抓图动作\"菜单中的\"浏览文件夹…\"(Ctrl+Shift+O)再次浏览以前提取的图片。";
// The options dialog's spin box of JPEG quality at its lowest value.
constexpr const char* kLibraryQuality = "默认";
// The tooltip of 按页面上的样子保存 in 提取选项.
constexpr const char* kAsOnPageTip =
    "蒙版并入图片的透明度，图片按页面上的方向摆正，并写入它在页面上的分辨率和颜色配置文件";
// A PDF locked with a user password.
constexpr const char* kPasswordTitle = "PDF 文件已加密";
constexpr const char* kPasswordLabel = "这个 PDF 文件有密码保护。请输入打开它的密码：";
constexpr const char* kPasswordWrongLabel = "密码不正确。请重新输入打开这个 PDF 文件的密码：";
// The same for one PDF of several, which the label names.
constexpr const char* kBatchPasswordLabel = "%1 有密码保护。请输入打开它的密码：";
constexpr const char* kBatchPasswordWrongLabel = "密码不正确。请重新输入打开 %1 的密码：";
constexpr const char* kPdfLocked = "图片提取失败：PDF 文件有密码保护，没有提取任何图片。";
// What the view draws while the shown picture is being decoded, for a
// picture over the decode limit, and for a folder whose search found none.
constexpr const char* kLoadingPicture = "正在载入 %1…";
constexpr const char* kPictureTooLarge = "%1 太大，无法显示（%2 × %3 像素）。";
// A file of a picture's name that gives no picture (damaged, not a
// picture, unreadable): its name and the reason.
constexpr const char* kPictureNotShown = "无法显示 %1：%2";
// The status bar's word on a drop that holds no PDF file and no folder.
constexpr const char* kDropOnePdf = "只能拖入 PDF 文件或文件夹。";
// The progress dialog of a run.
constexpr const char* kProgressCaption = "提取图片";
constexpr const char* kProgressToolRunning = "正在从 PDF 文件提取图片……已写出 %1 个文件。";
constexpr const char* kProgressConverting = "正在转换图片……已转换 %1 / %2 个文件。";
constexpr const char* kProgressCancelling = "正在取消……";
constexpr const char* kCancelButton = "取消";
// Browsing a folder of pictures again, and the folders browsed lately.
constexpr const char* kBrowseFolderTitle = "浏览文件夹";
constexpr const char* kRecentFoldersMenu = "最近浏览的文件夹";
constexpr const char* kNoRecentFolders = "（无）";
constexpr const char* kNotAFolder = "不是文件夹：%1";
// Several PDFs at once: each into a subfolder named after it.
constexpr const char* kBatchSubfoldersQuestion =
    "拖入的文件夹中还有子文件夹。也提取子文件夹中的 PDF 文件吗？";
constexpr const char* kWithSubfoldersButton = "包括子文件夹";
constexpr const char* kWithoutSubfoldersButton = "只提取这一层";
constexpr const char* kBatchNoPdf = "没有找到要提取的 PDF 文件。";
constexpr const char* kBatchNotPdf = "%1：不是 PDF 文件";
constexpr const char* kBatchProgressPdf = "正在提取第 %1 / %2 个 PDF 文件：%3";
constexpr const char* kBatchProgressPictures = "已写出 %1 个图片。";
constexpr const char* kBatchProgressPicturesLeft = "已写出 %1 个图片，大约还需 %2。";
constexpr const char* kBatchMinutesLeft = "%1 分 %2 秒";
constexpr const char* kBatchSecondsLeft = "%1 秒";
constexpr const char* kBatchStopping = "当前的 PDF 文件提取完后停止……";
constexpr const char* kBatchSummary = "已提取 %1 个 PDF 文件，共写出 %2 个图片。";
constexpr const char* kBatchFailures = "%1 个 PDF 文件提取失败，原因见详细信息。";
constexpr const char* kBatchNotStarted = "已取消，还有 %1 个 PDF 文件没有提取。";
constexpr const char* kBatchFailureLine = "%1：%2";
constexpr const char* kStartFailedLine = "CreateProcess failed (%d).\n";
constexpr const char* kToolNotStarted =
    "无法开始提取图片：找不到 pdfimages，或者无法运行它。请安装 poppler-utils 软件包。";
constexpr const char* kMainCaption = "Pdf图片提取";
// The language of Qt's own texts around the program's, whatever the locale.
constexpr const char* kQtLanguage = "zh_CN";
// The settings are kept under this organisation and the application name.
constexpr const char* kSettingsOrganization = "应用程序向导生成的本地应用程序";
constexpr const char* kVersionLine = "Orvane " ORVANE_VERSION;
// The application icon, one drawing a size; %1 is the size in pixels.
constexpr const char* kIconPath = ":/res/icons/orvane-%1.png";
// Four square images side by side, one per toolbar button; the same drawn
// again at twice the size.
constexpr const char* kToolbarBitmap = ":/res/toolbar.bmp";
constexpr int kToolbarImageSize = 29;
} // namespace uitext
