/*
 * Keeps a document's path and title in step and hands the save command to the document manager.
 */
#include "platform/Document.h"

#include "platform/SingleDocManager.h"
#include "res/ResourceIds.h"

#include <QFileInfo>

bool Document::OnNewDocument()
{
    m_pathName.clear();
    return true;
}

bool Document::OnCommand(int id)
{
    // Without a manager even a save is left to the next target.
    if (id != ids::ID_FILE_SAVE || !m_docManager)
        return false;
    m_docManager->OnFileSave();
    return true;
}

void Document::setPathName(const QString& pathName)
{
    m_pathName = pathName;
    setTitle(QFileInfo(pathName).fileName());
}
