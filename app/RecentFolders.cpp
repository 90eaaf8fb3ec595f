#include "app/RecentFolders.h"

#include "browsing/COrvaneDoc.h"
#include "res/UiText.h"
#include "settings/Settings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

RecentFolders::RecentFolders(COrvaneDoc& document, std::function<Settings*()> settings,
                             QObject* parent)
    : QObject(parent), m_document(document), m_settings(std::move(settings))
{
    connect(&m_document, &COrvaneDoc::changed, this, &RecentFolders::record);
}

// The document says it changed at every step through the folder; only a
// new folder is written.
void RecentFolders::record()
{
    const QString folder = m_document.imageFolder();
    if (folder.isEmpty() || folder == m_recorded)
        return;
    m_recorded = folder;
    if (Settings* settings = m_settings())
        settings->addRecentFolder(folder);
}

void RecentFolders::fill(QMenu& menu)
{
    menu.clear();
    Settings* settings = m_settings();
    int number = 0;
    for (const QString& folder : settings ? settings->recentFolders() : QStringList()) {
        if (!QFileInfo(folder).isDir())
            continue;
        ++number;
        // "&1 /path": the digit chooses it from the keyboard; an "&" of the
        // path is shown as it is.
        const QString text = QStringLiteral("&%1 %2").arg(number).arg(
            QDir::toNativeSeparators(folder).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QAction* item = menu.addAction(text);
        connect(item, &QAction::triggered, this, [this, folder] { emit chosen(folder); });
    }
    if (number == 0)
        menu.addAction(QString::fromUtf8(uitext::kNoRecentFolders))->setEnabled(false);
}
