#pragma once

#include <QObject>
#include <QString>

class QIODevice;
class SingleDocManager;

// The document of a single-document program: its file and its title.
// Subclasses keep their own state and say what their files hold. Nothing
// ever marks a document changed, so closing never asks to save it.
class Document : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts a new, unnamed document; a subclass resets its state after
    // calling this. False when the document cannot start.
    virtual bool OnNewDocument();
    // Writes the document into a file (storing) or reads it from one.
    virtual void Serialize(QIODevice& file, bool storing) = 0;

    // The save command, which the document's manager carries out.
    void save();
    void setDocManager(SingleDocManager* manager) { m_docManager = manager; }

    QString pathName() const { return m_pathName; }
    void setPathName(const QString& pathName);
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

private:
    QString m_pathName;
    QString m_title;
    SingleDocManager* m_docManager = nullptr;
};
