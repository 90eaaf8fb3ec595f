#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <variant>
#include <vector>

class CMainFrame;
class COrvaneApp;
class COrvaneDoc;
class COrvaneView;

// The program's commands, one row each: the id, the texts, the menu item,
// the toolbar image, the keys and the handler that the id is bound to, as
// a message map binds ids to handler members. The main window makes one
// action of each row, which the menu, the toolbar and the keys share.
// A new command is a new row here and its handler.
namespace CommandTable {

// The menu bar's pop-ups, in the order they appear.
enum class Menu
{
    None,
    Actions,
    View,
    Help,
};

// The handler member a command runs: on the view, the document, the main
// window or the application. A command without one does nothing.
using Handler = std::variant<std::monostate, void (COrvaneView::*)(), void (COrvaneDoc::*)(),
                             void (CMainFrame::*)(), void (COrvaneApp::*)()>;

struct Command
{
    static constexpr int kNoImage = -1;

    int id = 0;
    // The status-bar text, then after a line feed the tooltip; either part
    // may be missing.
    const char* prompt = nullptr;
    Menu menu = Menu::None;
    const char* menuText = nullptr;
    bool separatorBefore = false; // in its pop-up
    // Its menu item shows a check mark while what it switches is on.
    bool toggle = false;
    // Index into the toolbar bitmap; buttons keep the order of the rows,
    // each set off from the next by a separator.
    int toolbarImage = kNoImage;
    // QKeySequence's portable text, sequences separated by "; ".
    const char* keys = nullptr;
    Handler handler;
    // Whether the command can be run now, asked of the main window each
    // time the state may have changed; always, when there is none.
    bool (CMainFrame::*enabledWhen)() const = nullptr;

    Command& inMenu(Menu popup, const char* text, bool separated = false);
    Command& asToggle();
    Command& onToolbar(int image);
    Command& withKeys(const char* sequences);
    Command& handledBy(Handler member);
    Command& enabledIf(bool (CMainFrame::*test)() const);

    QString statusText() const;
    QString toolTip() const;
    QList<QKeySequence> shortcuts() const;
    bool isHandled() const { return !std::holds_alternative<std::monostate>(handler); }
};

struct MenuTitle
{
    Menu menu;
    const char* title;
};

const std::vector<Command>& commands();
const std::vector<MenuTitle>& menus();
// The row of the id, or nullptr.
const Command* find(int id);

} // namespace CommandTable
