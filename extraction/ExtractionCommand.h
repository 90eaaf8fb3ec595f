#pragma once

#include "platform/ChildProcess.h"
#include "platform/ModalPrompts.h"

#include <QString>
#include <QStringList>
#include <iosfwd>

class COrvaneDoc;
class QWidget;

// One run of "extract images": asks for a PDF, a folder and a type, runs
// pdfimages on pages 1 to 3, converts what it wrote and points the browsing
// state at the folder.
class ExtractionCommand
{
public:
    struct Notice
    {
        QString text;
        ModalPrompts::Icon icon;
    };

    explicit ExtractionCommand(QWidget* owner);

    // Where pdfimages is looked for before PATH; the program's own folder
    // unless set.
    void setToolDirectory(const QString& directory) { m_toolDirectory = directory; }
    // Where the line about a tool that cannot be started goes.
    void setStandardOutput(std::ostream& out) { m_out = &out; }

    // True when the run reached its end and set the browsing state, so that
    // the view has to repaint.
    bool run(COrvaneDoc& document);

    static QString imageRoot(const QString& outputFolder);
    static QStringList toolArguments(const QString& pdfPath, const QString& outputFolder);
    static Notice completionNotice(const ChildProcess::Outcome& outcome);

private:
    QWidget* m_owner;
    QString m_toolDirectory;
    std::ostream* m_out;
};
