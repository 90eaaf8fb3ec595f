/*
 * Keeps a document's path and title, and passes saving on to its manager if one is set.
 */
#include "uikit/Document.h"

#include "uikit/SingleDocManager.h"

#include <QFileInfo>

bool Document::OnNewDocument()
{
    // The title stays as it was.
    m_pathName.clear();
    return true;
}

void Document::save()
{
    if (m_docManager)
        m_docManager->save();
}

void Document::setPathName(const QString& pathName)
{
    m_pathName = pathName;
    setTitle(QFileInfo(pathName).fileName());
}
