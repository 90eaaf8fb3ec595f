#include "support/BrowsingFixture.h"

#include "support/ImageFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

namespace fixtures {

QImage BrowsingFixture::shown(COrvaneView& view)
{
    // The shown picture is decoded in the background, and so is its smaller
    // copy for the zoom; its draw comes once they are back.
    view.viewport()->grab();
    QElapsedTimer waited;
    waited.start();
    while ((view.isLoading() || view.isScaling()) && waited.elapsed() < kDecodeWait) {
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
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

bool BrowsingFixture::setUp()
{
    QStandardPaths::setTestModeEnabled(true);
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid())
        return false;
    m_document = std::make_unique<COrvaneDoc>();
    m_view = std::make_unique<COrvaneView>(m_document.get());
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
    // Leave the folder before it goes.
    QDir::setCurrent(QDir::tempPath());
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
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = index;
}

} // namespace fixtures
