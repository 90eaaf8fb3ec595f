#include "extraction/ExtractionCommand.h"

#include "extraction/CDlgtype.h"
#include "extraction/ConvertIntermediates.h"
#include "platform/Paths.h"
#include "platform/WaitCursor.h"
#include "res/UiText.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <iostream>

ExtractionCommand::ExtractionCommand(QWidget* owner)
    : m_owner(owner), m_toolDirectory(Paths::programDirectory()), m_out(&std::cout)
{
}

QString ExtractionCommand::imageRoot(const QString& outputFolder)
{
    return QDir(outputFolder).filePath(QStringLiteral("pdf"));
}

QStringList ExtractionCommand::toolArguments(const QString& pdfPath, const QString& outputFolder)
{
    // Absolute paths never begin with '-', so the tool cannot take either
    // of them for an option.
    return {QStringLiteral("-f"),
            QStringLiteral("1"),
            QStringLiteral("-l"),
            QStringLiteral("3"),
            QFileInfo(pdfPath).absoluteFilePath(),
            imageRoot(QFileInfo(outputFolder).absoluteFilePath())};
}

ExtractionCommand::Notice ExtractionCommand::completionNotice(const ChildProcess::Outcome& outcome)
{
    switch (outcome.kind) {
    case ChildProcess::Outcome::Exited:
        if (outcome.exitCode == 0)
            return {QString::fromUtf8(uitext::kExtractionDone), ModalPrompts::Icon::None};
        return {QString::fromUtf8(uitext::kToolExitedWithCode).arg(outcome.exitCode),
                ModalPrompts::Icon::Warning};
    case ChildProcess::Outcome::Crashed:
        return {QString::fromUtf8(uitext::kToolCrashed), ModalPrompts::Icon::Warning};
    case ChildProcess::Outcome::FailedToStart:
        break;
    }
    return {};
}

std::optional<QString> ExtractionCommand::run()
{
    const std::optional<QString> pdfPath = ModalPrompts::openFile(
        m_owner,
        {QString::fromUtf8(uitext::kOpenPdfTitle), QString::fromUtf8(uitext::kPdfFilter),
         QString::fromUtf8(uitext::kPdfInitialName), QString::fromUtf8(uitext::kPdfDefaultSuffix)});
    if (!pdfPath)
        return std::nullopt;

    const QString toolPath = Paths::findTool(m_toolDirectory, QStringLiteral("pdfimages"));

    const std::optional<QString> outputFolder =
        ModalPrompts::folder(QString::fromUtf8(uitext::kFolderPromptTitle));
    if (!outputFolder || outputFolder->isEmpty())
        return std::nullopt;

    CDlgtype typeDialog(m_owner);
    typeDialog.DoModal();
    const std::optional<OutputType> type = OutputTypes::fromCode(typeDialog.m_nType);
    if (!type)
        return std::nullopt;

    ChildProcess tool;
    if (!tool.start(toolPath, toolArguments(*pdfPath, *outputFolder))) {
        char line[64];
        std::snprintf(line, sizeof line, uitext::kStartFailedLine, tool.startError());
        *m_out << line << std::flush;
        // Started from a desktop menu, the program's standard output shows
        // nowhere, and the command would seem to do nothing at all.
        ModalPrompts::message(m_owner, QString::fromUtf8(uitext::kToolNotStarted),
                              QString::fromUtf8(uitext::kInfoCaption), ModalPrompts::Icon::Warning);
        return std::nullopt;
    }

    WaitCursor waitCursor;
    const ChildProcess::Outcome outcome = tool.waitForEnd();
    if (!Paths::setCurrent(*outputFolder))
        return std::nullopt;
    ConvertIntermediates(*type, *outputFolder);
    waitCursor.end();

    const Notice notice = completionNotice(outcome);
    ModalPrompts::message(m_owner, notice.text, QString::fromUtf8(uitext::kInfoCaption),
                          notice.icon);
    return outputFolder;
}
