#pragma once

#include <QObject>
#include <QString>
#include <functional>

class COrvaneDoc;
class QMenu;
class Settings;

// The folders browsed lately, kept in the settings newest first: every
// folder the document starts to browse (after an extraction, or chosen to
// browse again) goes first, and a submenu lists them to browse one again.
class RecentFolders : public QObject
{
    Q_OBJECT
public:
    // `settings` gives the program's settings, or nullptr when there are
    // none (nothing is then kept or listed).
    RecentFolders(COrvaneDoc& document, std::function<Settings*()> settings, QObject* parent);

    // The submenu, filled afresh each time it opens: the folders that are
    // still folders, or one disabled "none" item.
    void fill(QMenu& menu);

signals:
    void chosen(const QString& folder);

private:
    void record();

    COrvaneDoc& m_document;
    std::function<Settings*()> m_settings;
    QString m_recorded;
};
