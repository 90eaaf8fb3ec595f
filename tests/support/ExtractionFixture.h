#pragma once

#include "engine/ExtractionOptions.h"
#include "engine/OutputType.h"
#include "support/PdfFixture.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace fixtures {

// What the tests of the extraction command share: the real pdfimages that
// the build links beside each of them, a five-page sample PDF, and the ways
// they answer the type dialog.
class ExtractionFixture
{
public:
    struct Sample
    {
        QImage picture;
        PdfFixture::ColorSpace colorSpace;
    };

    ExtractionFixture();

    // For initTestCase(): keeps the user's files out, remembers the current
    // directory and tells whether the tool is there.
    bool setUpCase();
    // For cleanup(): nothing of the run changes the process's current
    // directory; fails the test that did, and puts it back.
    void expectSameDirectory() const;
    QString startDirectory() const { return m_startDirectory; }

    // Pages 1 to 3 of the sample hold these; pages 4 and 5 hold two more.
    const QList<Sample>& firstPages() const { return m_firstPages; }
    const PdfFixture& pdf() const { return m_pdf; }

    static QString toolDirectory();
    static bool toolIsBesideTest();

    // The tool's arguments as a run of the engine gives them.
    static QStringList toolArguments(const QString& pdfPath, const QString& outputFolder,
                                     const std::optional<QString>& password = std::nullopt,
                                     const ExtractionOptions& options = {},
                                     OutputType type = OutputType::Png);

    // ModalDriver::chooseType as a PromptScript's dialog action.
    static std::function<void(QDialog&)> chooseType(int radioId);
    // Picks PNG, then leaves by the button or by the close box.
    static constexpr int kCloseBox = 0;
    static std::function<void(QDialog&)> finishType(int buttonId);

    // The texts the command shows: the end message of a run that found
    // images on the default pages, and its first line.
    static const QString kDone;
    static const QString kDoneLine;
    // The end message of a cancelled run.
    static QString cancelled(int converted, int kept);
    static const QString kCaption;
    static const QString kFolderTitle;
    // The progress dialog's while the tool runs.
    static QString toolRunning(int written);

private:
    QString m_startDirectory;
    QList<Sample> m_firstPages;
    PdfFixture m_pdf{5};
};

} // namespace fixtures
