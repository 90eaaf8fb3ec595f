/*
 * Builds a status bar from plain labels and routes text to them. Status tips, the idle text and
 * the program's own words share one message label, so the latest call wins. The status line and
 * lock-key panes are permanent widgets, which temporary messages do not cover. Texts given at
 * construction are kept, because idle and lock-key updates read them again later.
 */
#include "uikit/StatusBar.h"

#include <QLabel>

StatusBar::StatusBar(const Texts& texts, QWidget* parent)
    : QStatusBar(parent), m_texts(texts), m_message(new QLabel(this))
{
    // Plain text keeps a name containing angle brackets from being read as markup.
    m_message->setTextFormat(Qt::PlainText);
    // The stretch of 1 gives this pane the spare width, since the others are added with none.
    addWidget(m_message, 1);
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLinePane"));
    m_statusLine->setTextFormat(Qt::PlainText);
    // It stays hidden until setStatusLine gets a text that is not empty.
    m_statusLine->hide();
    addPermanentWidget(m_statusLine);
    // Permanent widgets line up in the order they are added, so these three follow the status
    // line.
    m_caps = addIndicator(texts.capsLock, QStringLiteral("capsLockPane"));
    m_num = addIndicator(texts.numLock, QStringLiteral("numLockPane"));
    m_scroll = addIndicator(texts.scrollLock, QStringLiteral("scrollLockPane"));
    showIdle();
}

namespace {
// A screen reader hears what the pane shows: its text while the key is on,
// nothing while it is off.
void showLockKey(QLabel* pane, bool on, const QString& text)
{
    const QString shown = on ? text : QString();
    pane->setText(shown);
    pane->setAccessibleName(shown);
}
} // namespace

// The text is only measured here; the pane starts empty and setLockKeys fills it. A text 40 pixels
// wide gives a minimum width of 52.
QLabel* StatusBar::addIndicator(const QString& text, const QString& name)
{
    auto* pane = new QLabel(this);
    pane->setObjectName(name);
    pane->setTextFormat(Qt::PlainText);
    pane->setAlignment(Qt::AlignCenter);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    // The pane keeps its width while its key is off, so the others stay put.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 12);
    addPermanentWidget(pane);
    return pane;
}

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

void StatusBar::tell(const QString& text)
{
    m_message->setText(text);
}

QString StatusBar::messageText() const
{
    return m_message->text();
}

void StatusBar::setStatusLine(const QString& text)
{
    m_statusLine->setText(text);
    m_statusLine->setAccessibleName(text);
    m_statusLine->setVisible(!text.isEmpty());
}

QString StatusBar::statusLine() const
{
    return m_statusLine->text();
}

// Each call rewrites all three panes, so the state must be complete and not just the key that
// changed.
void StatusBar::setLockKeys(const LockKeyState& state)
{
    showLockKey(m_caps, state.capsLock, m_texts.capsLock);
    showLockKey(m_num, state.numLock, m_texts.numLock);
    showLockKey(m_scroll, state.scrollLock, m_texts.scrollLock);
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
