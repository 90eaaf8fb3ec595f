#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class COrvaneDoc;
class QWidget;
class Settings;

// The extraction command as the window runs it: the command (extraction/)
// asks, extracts and tells the user how it ended; when the run reached its
// end, the browsing state is pointed at the folder it wrote, from its first
// picture, with the note of a run that found none.
class FolderExtraction
{
public:
    // `owner` is the window the prompts and messages belong to.
    FolderExtraction(COrvaneDoc& document, QWidget* owner);

    // Where the extraction's options and prompt folders are kept; the
    // program's own settings, read afresh for each run, unless set.
    void setSettings(Settings* settings) { m_settings = settings; }
    // A PDF from outside (the command line, a drop on the window) starts
    // the run at the folder prompt.
    void run(const std::optional<QString>& givenPdf = std::nullopt);
    // Several PDFs or folders of them (a drop, the command line): the browse
    // starts at the first subfolder that holds pictures.
    void runMany(const QStringList& inputs);

private:
    template <typename Run> void runWith(Run run);

    COrvaneDoc& m_document;
    QWidget* m_owner;
    Settings* m_settings = nullptr;
};
