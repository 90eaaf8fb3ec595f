/*
 * Holds the program's commands as one table of rows, built by chained setters, from which the main
 * window makes its actions, menus, toolbar and shortcuts. A row ties an id to its texts, keys,
 * place and handler; find looks it up when the window routes a command. The row order is also the
 * order of menu items and toolbar buttons. Texts are read as UTF-8 and split on demand by
 * statusText and toolTip.
 */
#include "app/CommandTable.h"

#include "app/CMainFrame.h"
#include "app/COrvaneApp.h"
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "res/ResourceIds.h"

namespace CommandTable {

namespace {
// The prompt holds the status text, then optionally a newline and the tooltip. It may be null, as
// in the menu's extraction row; both texts then come out empty.
Command command(int id, const char* prompt)
{
    Command row;
    row.id = id;
    row.prompt = prompt;
    return row;
}
} // namespace

const std::vector<Command>& commands()
{
    // Built at the first call and kept until the program ends, so references and the pointers from
    // find stay valid. Give a key sequence to one row only: Qt treats a shortcut shared by two
    // enabled actions as ambiguous and triggers neither. Extraction has two rows with separate
    // ids, one for the toolbar and one for the menu, both calling OnExtractImages.
    static const std::vector<Command> rows{
        // The toolbar's tooltips are an addition: the status text alone
        // left the three buttons without one.
        command(ids::ID_EXTRACT_IMAGES, "从Pdf文件提取图片\n提取图片")
            .onToolbar(0)
            .handledBy(&COrvaneView::OnExtractImages),
        command(ids::ID_EXTRACT_IMAGES_MENU, nullptr)
            .inMenu(Menu::Actions, "提取图片")
            .handledBy(&COrvaneView::OnExtractImages),
        command(ids::ID_EXTRACTION_OPTIONS, "选择提取的页、JPEG 的处理、文件名和要跳过的图片")
            .inMenu(Menu::Actions, "提取选项…")
            .handledBy(&CMainFrame::editExtractionOptions),
        // The recent folders' submenu follows it (the main window's own).
        command(ids::ID_BROWSE_FOLDER, "浏览一个文件夹中的 pdf- 图片\n浏览文件夹")
            .inMenu(Menu::Actions, "浏览文件夹…")
            .withKeys("Ctrl+Shift+O")
            .handledBy(&CMainFrame::browseFolder),
        command(ids::ID_OPEN_IMAGE_FOLDER, "在文件管理器中打开图片所在的文件夹")
            .inMenu(Menu::Actions, "打开图片文件夹")
            .handledBy(&CMainFrame::openImageFolder)
            .enabledIf(&CMainFrame::hasImageFolder),
        // Keys of their own, so that the images can be browsed without a
        // mouse: the toolbar's buttons take no focus.
        command(ids::ID_PREV_IMAGE, "上一pdf图片\n上一张")
            .inMenu(Menu::View, "上一张")
            .onToolbar(1)
            .withKeys("PgUp; Backspace")
            .handledBy(&COrvaneView::OnPrevImage),
        command(ids::ID_NEXT_IMAGE, "下一pdf图片\n下一张")
            .inMenu(Menu::View, "下一张")
            .onToolbar(2)
            .withKeys("PgDown; Space")
            .handledBy(&COrvaneView::OnNextImage),
        command(ids::ID_APP_ABOUT, "显示程序信息、版本号和版权\n关于")
            .inMenu(Menu::Help, "关于 Orvane(&A)...及帮助")
            .onToolbar(3)
            .handledBy(&COrvaneApp::showAbout),
        command(ids::ID_APP_EXIT, "退出应用程序；提示保存文档\n退出")
            .inMenu(Menu::Actions, "退出(&X)", true)
            .handledBy(&CMainFrame::exitApplication),
        command(ids::ID_FILE_NEW, "创建新文档\n新建")
            .withKeys("Ctrl+N")
            .handledBy(&COrvaneApp::newDocument),
        command(ids::ID_FILE_OPEN, "打开现有文档\n打开")
            .withKeys("Ctrl+O")
            .handledBy(&COrvaneApp::openDocument),
        command(ids::ID_FILE_SAVE, "保存活动文档\n保存")
            .withKeys("Ctrl+S")
            .handledBy(&COrvaneDoc::save),
        // Home and End stay the corners of the picture.
        command(ids::ID_FIRST_IMAGE, "显示文件夹中的第一张图片\n第一张图片")
            .inMenu(Menu::View, "第一张图片")
            .withKeys("Ctrl+Home")
            .handledBy(&COrvaneView::OnFirstImage),
        command(ids::ID_LAST_IMAGE, "显示文件夹中的最后一张图片\n最后一张图片")
            .inMenu(Menu::View, "最后一张图片")
            .withKeys("Ctrl+End")
            .handledBy(&COrvaneView::OnLastImage),
        // How large the picture is drawn; the natural size stays the default.
        command(ids::ID_VIEW_FIT, "使图片适合窗口大小\n适合窗口")
            .inMenu(Menu::View, "适合窗口", true)
            .asToggle()
            .withKeys("F")
            .handledBy(&COrvaneView::OnZoomFit),
        command(ids::ID_VIEW_NATURAL, "以实际大小显示图片\n实际大小")
            .inMenu(Menu::View, "实际大小")
            .withKeys("Ctrl+0")
            .handledBy(&COrvaneView::OnZoomNatural),
        command(ids::ID_VIEW_ZOOM_IN, "放大图片\n放大")
            .inMenu(Menu::View, "放大")
            .withKeys("Ctrl+=; Ctrl++")
            .handledBy(&COrvaneView::OnZoomIn),
        command(ids::ID_VIEW_ZOOM_OUT, "缩小图片\n缩小")
            .inMenu(Menu::View, "缩小")
            .withKeys("Ctrl+-")
            .handledBy(&COrvaneView::OnZoomOut),
        command(ids::ID_VIEW_SMOOTH_ZOOM, "放大时平滑图片，而不是显示清晰的像素块\n平滑放大")
            .inMenu(Menu::View, "平滑放大")
            .asToggle()
            .handledBy(&COrvaneView::OnSmoothZoom),
        // Esc leaves full screen as well (the main window's own key).
        command(ids::ID_VIEW_FULL_SCREEN, "切换全屏显示\n全屏")
            .inMenu(Menu::View, "全屏", true)
            .asToggle()
            .withKeys("F11")
            .handledBy(&CMainFrame::toggleFullScreen),
        command(ids::ID_VIEW_THUMBNAILS, "显示或隐藏缩略图栏\n缩略图栏")
            .inMenu(Menu::View, "缩略图栏", true)
            .asToggle()
            .handledBy(&CMainFrame::toggleThumbnailStrip),
        // The standard edit and pane keys, which nothing here handles but
        // the copy of the shown picture.
        command(ids::ID_EDIT_UNDO, "撤消上一操作\n撤消").withKeys("Ctrl+Z; Alt+Backspace"),
        command(ids::ID_EDIT_CUT, "剪切选定内容并将其放到剪贴板上\n剪切")
            .withKeys("Ctrl+X; Shift+Del"),
        // The shown picture, whole and at its own size.
        command(ids::ID_EDIT_COPY, "复制选定内容并将其放到剪贴板上\n复制")
            .inMenu(Menu::View, "复制图片", true)
            .withKeys("Ctrl+C; Ctrl+Ins")
            .handledBy(&COrvaneView::OnEditCopy),
        // For a file manager's address bar, a terminal or an upload dialog.
        command(ids::ID_COPY_PATH, "把显示的图片文件的完整路径复制到剪贴板\n复制文件路径")
            .inMenu(Menu::View, "复制文件路径")
            .withKeys("Ctrl+Shift+C")
            .handledBy(&COrvaneView::OnCopyPath),
        command(ids::ID_EDIT_PASTE, "插入剪贴板内容\n粘贴").withKeys("Ctrl+V; Shift+Ins"),
        command(ids::ID_NEXT_PANE, "切换到下一个窗格\n下一窗格").withKeys("F6"),
        command(ids::ID_PREV_PANE, "切换回上一个窗格\n上一窗格").withKeys("Shift+F6"),
    };
    return rows;
}

const std::vector<MenuTitle>& menus()
{
    // The titles appear in this order, and a row's menu must be listed here for its item to show.
    // An & marks the letter that opens the menu with Alt.
    static const std::vector<MenuTitle> titles{
        {Menu::Actions, "抓图动作"},
        {Menu::View, "查看"},
        {Menu::Help, "帮助(&H)"},
    };
    return titles;
}

const Command* find(int id)
{
    // Ids have to be unique: with a duplicate, this returns the first row, while the window's
    // action hash would keep the last action.
    for (const Command& row : commands()) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

Command& Command::inMenu(Menu popup, const char* text, bool separated)
{
    // Only the pointer to the text is kept, so it must outlive the table, as string literals do.
    // The setters return the row itself, which lets the calls be chained.
    menu = popup;
    menuText = text;
    separatorBefore = separated;
    return *this;
}

Command& Command::asToggle()
{
    // Makes the action checkable, no more. The mark itself is set in CMainFrame::refreshChecks, so
    // a new toggle needs an entry there too.
    toggle = true;
    return *this;
}

Command& Command::onToolbar(int image)
{
    // The number picks the picture within the toolbar bitmap, counted from 0; the button's place
    // comes from the row order.
    toolbarImage = image;
    return *this;
}

Command& Command::withKeys(const char* sequences)
{
    // Several sequences are separated by a semicolon and a space, the form that shortcuts()
    // splits.
    keys = sequences;
    return *this;
}

Command& Command::handledBy(Handler member)
{
    // The member's class selects the object it runs on: view, document, window or application.
    handler = member;
    return *this;
}

Command& Command::enabledIf(bool (CMainFrame::*test)() const)
{
    // The test is asked on the main window at each refresh of the command states; a row without
    // one stays enabled.
    enabledWhen = test;
    return *this;
}

QString Command::statusText() const
{
    // Section 0 is what precedes the first newline, or the whole prompt when it has none.
    return QString::fromUtf8(prompt).section(QLatin1Char('\n'), 0, 0);
}

QString Command::toolTip() const
{
    const QString text = QString::fromUtf8(prompt);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    // For the About row this is "关于". The extraction options row has no newline and gives an empty
    // string, for which QAction falls back on its own text as the tooltip.
    return newline < 0 ? QString() : text.mid(newline + 1);
}

QList<QKeySequence> Command::shortcuts() const
{
    if (!keys)
        return {};
    // "PgDown; Space" becomes two sequences that trigger the same action. Portable text keeps the
    // key names independent of the user's language.
    return QKeySequence::listFromString(QString::fromLatin1(keys), QKeySequence::PortableText);
}

} // namespace CommandTable
