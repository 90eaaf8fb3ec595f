/*
 * Both entry points hand a lambda to runWith, which sets up the command, runs it and passes any
 * folder it returns to the document.
 */
#include "browsing/FolderExtraction.h"

#include "browsing/COrvaneDoc.h"
#include "extraction/ExtractionCommand.h"
#include "settings/Settings.h"

FolderExtraction::FolderExtraction(COrvaneDoc& document, QWidget* owner)
    : m_document(document), m_owner(owner)
{
}

template <typename Run> void FolderExtraction::runWith(Run run)
{
    // Filled only when no settings were set; declared before the command, which gets a pointer to
    // it, so that it outlives the command.
    std::optional<Settings> own;
    Settings* settings = m_settings;
    if (!settings)
        settings = &own.emplace();
    ExtractionCommand command(m_owner);
    command.setOptions(settings->extractionOptions());
    command.setSettings(settings);
    const std::optional<QString> folder = run(command);
    if (folder)
        m_document.browseExtracted(*folder, command.noImagesNote());
}

void FolderExtraction::run(const std::optional<QString>& givenPdf)
{
    runWith([&givenPdf](ExtractionCommand& command) { return command.run(givenPdf); });
}

void FolderExtraction::runMany(const QStringList& inputs)
{
    runWith([&inputs](ExtractionCommand& command) { return command.runMany(inputs); });
}
