#pragma once

#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class DecodeWorker;
struct FoundFile;

namespace fixtures {

// A colour of its own for each number, for the solid pictures browsing
// tests number.
QRgb colourOf(int number);
// The entries' names, in the listing's order.
QStringList names(const QList<FoundFile>& listing);

// A view of a new document, shown at a fixed size, and a temporary folder
// for the images it is to show. Test classes derive from it and call
// setUp() from init() and tearDown() from cleanup().
class BrowsingFixture
{
public:
    static constexpr QSize kViewSize{240, 180};
    // How long a draw waits for the shown picture's decode, in milliseconds.
    static constexpr int kDecodeWait = 60000;

    // Lets the view's draws and bar updates run until nothing changes, as the
    // event loop would, the folder listed, the shown picture decoded and its
    // smaller copy for the zoom made, and gives what the client area then
    // shows.
    static QImage shown(COrvaneView& view);
    static QRgb background(const COrvaneView& view);
    static bool isBlank(const QImage& image, QRgb colour);
    // Whether the image's top row is all `colour`: no picture is drawn from
    // the origin, whatever note is centred below it.
    static bool topRowIs(const QImage& image, QRgb colour);
    // The start of the note on a file that gives no picture, up to the
    // reason: "无法显示 pdf-1.png：".
    static QString notShownNote(const QString& name);

protected:
    // The view decodes on `decodes` when given, on a worker of its own
    // otherwise.
    bool setUp(std::shared_ptr<DecodeWorker> decodes = {});
    void tearDown();

    // The path written, or an empty string when the file could not be written.
    QString writeImage(const QString& name, const QByteArray& data);
    // Points the document at the folder with the given image index, once
    // the folder is listed.
    void showFolder(int index);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<COrvaneDoc> m_document;
    std::unique_ptr<COrvaneView> m_view;
};

} // namespace fixtures
