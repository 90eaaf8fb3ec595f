#pragma once

#include "uikit/LockKeys.h"

#include <QStatusBar>

class QLabel;

// A status bar with a message pane, a pane that says where the browse
// stands, and the three lock-key panes, each of which shows its text only
// while its key is on; a pane's accessible name is the text it shows. The
// panes are named statusLinePane, capsLockPane, numLockPane and scrollLockPane.
class StatusBar : public QStatusBar
{
    Q_OBJECT
public:
    struct Texts
    {
        QString idle; // the message pane's text when nothing else is shown
        QString capsLock, numLock, scrollLock;
    };

    StatusBar(const Texts& texts, QWidget* parent = nullptr);

    // A command's status text arrived (empty when the pointer left the item
    // or the item has none). While a menu item is highlighted an empty text
    // empties the pane; otherwise the pane falls back to the idle text.
    void onStatusTip(const QString& text, bool menuItemHighlighted);
    void showIdle();
    // A word of the program's own in the message pane, until a status text
    // or the idle text takes its place.
    void tell(const QString& text);
    QString messageText() const;

    // The browse's position, name, size and zoom; empty hides the pane.
    void setStatusLine(const QString& text);
    QString statusLine() const;

    void setLockKeys(const LockKeyState& state);
    QString capsPaneText() const;
    QString numPaneText() const;
    QString scrollPaneText() const;

private:
    QLabel* addIndicator(const QString& text, const QString& name);

    Texts m_texts;
    QLabel* m_message;
    QLabel* m_statusLine;
    QLabel* m_caps;
    QLabel* m_num;
    QLabel* m_scroll;
};
