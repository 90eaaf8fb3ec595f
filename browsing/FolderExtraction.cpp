#include "browsing/FolderExtraction.h"

#include "browsing/COrvaneDoc.h"
#include "extraction/ExtractionCommand.h"
#include "settings/Settings.h"

FolderExtraction::FolderExtraction(COrvaneDoc& document, QWidget* owner)
    : m_document(document), m_owner(owner)
{
}

void FolderExtraction::run(const std::optional<QString>& givenPdf)
{
    std::optional<Settings> own;
    Settings* settings = m_settings;
    if (!settings)
        settings = &own.emplace();
    ExtractionCommand command(m_owner);
    command.setOptions(settings->extractionOptions());
    command.setSettings(settings);
    const std::optional<QString> folder = command.run(givenPdf);
    if (folder)
        m_document.browseExtracted(*folder, command.noImagesNote());
}
