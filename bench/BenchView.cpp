/*
 * Builds folders of large pictures and opens them in a real document and view for the benchmarks.
 * writeFolder() draws one picture and hard-links the other entries to it. waitUntilStill() belongs
 * after the last change to the folder and before the listing to be measured. ShownView then
 * browses the folder and runs the event loop until the view has painted and finished loading and
 * scaling.
 */
#include "BenchView.h"

#include "imageio/FreeImageBitmap.h"
#include "system/FileStamp.h"
#include "system/ListingCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <filesystem>
#include <limits>
#include <system_error>

namespace bench {

QString entryName(int index, const QString& extension)
{
    // 3 is the least width, not the greatest: 7 gives "pdf-007." and 1000 gives "pdf-1000.".
    return QStringLiteral("pdf-%1.").arg(index, 3, 10, QLatin1Char('0')) + extension;
}

bool writePicture(const QString& path)
{
    const FreeImageBitmap bitmap(FreeImage_Allocate(kPictureWidth, kPictureHeight, 24));
    if (!bitmap)
        return false;
    for (int y = 0; y < kPictureHeight; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), unsigned(y));
        for (int x = 0; x < kPictureWidth; ++x) {
            // The casts keep the low byte, so the first two channels repeat every 256 pixels. At x
            // = 3, y = 5 the third is 6 + 15 % 7 = 7.
            row[x * 3] = BYTE(x);
            row[x * 3 + 1] = BYTE(y);
            row[x * 3 + 2] = BYTE((x ^ y) + (x * y) % 7);
        }
    }
    return bitmap.saveReplacing(FreeImageBitmap::formatFromFileName(path), path).hasValue();
}

bool linkEntries(const QString& folder, const QString& picture, const QString& extension, int first,
                 int count)
{
    const std::filesystem::path target = QFile::encodeName(picture).toStdString();
    for (int i = first; i < first + count; ++i) {
        const QString link = QDir(folder).filePath(entryName(i, extension));
        std::error_code error;
        // A hard link needs its target on the same file system and fails when the name is taken.
        // Links made before a failure stay.
        std::filesystem::create_hard_link(target, QFile::encodeName(link).toStdString(), error);
        if (error)
            return false;
    }
    return true;
}

bool writeFolder(const QString& folder, const QString& extension, int count)
{
    const QString first = QDir(folder).filePath(entryName(0, extension));
    // A count of 3 writes entry 0 and links entries 1 and 2.
    return writePicture(first) && linkEntries(folder, first, extension, 1, count - 1);
}

bool waitUntilStill(const QString& folder)
{
    const std::optional<FileStamp> stamp = FileStamp::of(folder);
    if (!stamp)
        return false;
    constexpr qint64 kNsPerMs = 1000000;
    constexpr unsigned long kMarginMs = 50;
    // The division drops a part of a millisecond, which the margin covers: 10000000 ns gives 10 +
    // 50 = 60 ms.
    QThread::msleep(static_cast<unsigned long>(ListingCache::granularityNs(*stamp) / kNsPerMs) +
                    kMarginMs);
    return true;
}

ImageDecoder::Result decodeAsView(const QString& path)
{
    return ImageDecoder::decode(path, ImageDecoder::formatOf(path),
                                std::numeric_limits<qint64>::max());
}

ShownView::ShownView(const QString& folder, int index)
{
    document.browse(folder, index);
    document.waitForListing();
    view = std::make_unique<COrvaneView>(&document);
    view->resize(kViewSize);
    view->show();
    // Set before the loop below runs events, since the loop waits for this count to leave zero.
    counter.watch(view->viewport());
    view->OnInitialUpdate();
    // The first draw, once the window is there, the shown picture's decode
    // it starts, and the draw and bar update that decode brings; a minute
    // at most.
    QElapsedTimer waited;
    waited.start();
    while ((counter.paints() == 0 || view->isLoading() || view->isScaling()) &&
           waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        view->invalidate();
    }
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
}

} // namespace bench
