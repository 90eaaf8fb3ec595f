/*
 * Gives browsing tests a live document and view over a temporary folder. After setUp() a test
 * writes images with writeImage(), calls showFolder() to list them, and takes the drawn result
 * from shown(). The remaining helpers judge that image by its pixels against a colour from
 * colourOf() or background().
 */
#include "support/BrowsingFixture.h"

#include "res/UiText.h"
#include "support/ImageFixtures.h"
#include "system/FileFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

namespace fixtures {

QRgb colourOf(int number)
{
    // Number 0 gives (0, 17, 200) and number 1 gives (53, 118, 229). The factors are odd, so
    // colours repeat only after 256 numbers.
    return qRgb((number * 53) % 256, (number * 101 + 17) % 256, (number * 29 + 200) % 256);
}

QStringList names(const QList<FoundFile>& listing)
{
    QStringList result;
    for (const FoundFile& entry : listing)
        result.append(entry.name);
    return result;
}

QImage BrowsingFixture::shown(COrvaneView& view)
{
    // The folder is listed in the background, the shown picture decoded
    // there, and so is its smaller copy for the zoom; its draw comes once
    // they are back.
    const auto listing = [&view] { return view.document() && view.document()->isListing(); };
    // Drawing comes first because a draw may be what starts the decode that the loop then waits
    // for.
    view.viewport()->grab();
    QElapsedTimer waited;
    waited.start();
    // Running out of time ends the loop without failing, and the caller gets whatever is drawn by
    // then.
    while ((listing() || view.isLoading() || view.isScaling()) && waited.elapsed() < kDecodeWait) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        view.viewport()->grab();
    }
    for (int round = 0; round < 4; ++round) {
        view.viewport()->grab();
        QCoreApplication::processEvents();
    }
    return view.viewport()->grab().toImage();
}

QRgb BrowsingFixture::background(const COrvaneView& view)
{
    return view.viewport()->palette().color(view.viewport()->backgroundRole()).rgb();
}

bool BrowsingFixture::isBlank(const QImage& image, QRgb colour)
{
    // An image without pixels, such as a null one, counts as blank.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

bool BrowsingFixture::topRowIs(const QImage& image, QRgb colour)
{
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, 0) != colour)
            return false;
    return true;
}

QString BrowsingFixture::notShownNote(const QString& name)
{
    // Both places are filled in one call, so a "%2" inside the file name is left as it is. The
    // empty reason leaves just the start of the note.
    return QString::fromUtf8(uitext::kPictureNotShown).arg(name, QString());
}

bool BrowsingFixture::setUp(std::shared_ptr<DecodeWorker> decodes)
{
    QStandardPaths::setTestModeEnabled(true);
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid())
        return false;
    // The old view holds a pointer to the old document, so it has to go before the document is
    // replaced. tearDown() keeps the same order.
    m_view.reset();
    m_document = std::make_unique<COrvaneDoc>();
    m_view = std::make_unique<COrvaneView>(m_document.get(), nullptr, std::move(decodes));
    m_view->resize(kViewSize);
    m_view->show();
    if (!QTest::qWaitForWindowExposed(m_view.get()))
        return false;
    m_document->OnNewDocument();
    m_view->OnInitialUpdate();
    return true;
}

void BrowsingFixture::tearDown()
{
    m_view.reset();
    m_document.reset();
    m_folder.reset();
}

QString BrowsingFixture::writeImage(const QString& name, const QByteArray& data)
{
    const QString path = m_folder->filePath(name);
    if (!fixtures::writeFile(path, data))
        return {};
    return path;
}

void BrowsingFixture::showFolder(int index)
{
    m_document->browse(m_folder->path(), index);
    // browse() lists in the background. Without this wait a test could look at the document before
    // its entries are in.
    m_document->waitForListing();
}

} // namespace fixtures
