/*
 * Keeps a stretching message at the left and three lock-key panes at the right. The constructor
 * builds the panes, then shows the idle text. Status tips replace the message, and key changes
 * rewrite the panes alone.
 */
#include "platform/StatusBar.h"

#include <QLabel>

StatusBar::StatusBar(const Texts& texts, QWidget* parent)
    : QStatusBar(parent), m_texts(texts), m_message(new QLabel(this))
{
    m_message->setTextFormat(Qt::PlainText);
    addWidget(m_message, 1);
    m_caps = addIndicator(texts.capsLock);
    m_num = addIndicator(texts.numLock);
    m_scroll = addIndicator(texts.scrollLock);
    showIdle();
}

// The text serves here for the width and the accessible name; the pane stays blank until
// setLockKeys fills it.
QLabel* StatusBar::addIndicator(const QString& text)
{
    auto* pane = new QLabel(this);
    pane->setTextFormat(Qt::PlainText);
    pane->setAlignment(Qt::AlignCenter);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    // The pane keeps its width while its key is off, so the others stay put.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 12);
    pane->setAccessibleName(text);
    addPermanentWidget(pane);
    return pane;
}

// An empty tip restores the idle text, except while a menu item is highlighted: then the message
// goes blank, so an item without a tip doesn't read as idle.
void StatusBar::onStatusTip(const QString& text, bool menuItemHighlighted)
{
    if (text.isEmpty() && !menuItemHighlighted)
        showIdle();
    else
        m_message->setText(text);
}

void StatusBar::showIdle()
{
    m_message->setText(m_texts.idle);
}

QString StatusBar::messageText() const
{
    return m_message->text();
}

void StatusBar::setLockKeys(const LockKeyState& state)
{
    m_caps->setText(state.capsLock ? m_texts.capsLock : QString());
    m_num->setText(state.numLock ? m_texts.numLock : QString());
    m_scroll->setText(state.scrollLock ? m_texts.scrollLock : QString());
}

QString StatusBar::capsPaneText() const
{
    return m_caps->text();
}

QString StatusBar::numPaneText() const
{
    return m_num->text();
}

QString StatusBar::scrollPaneText() const
{
    return m_scroll->text();
}
