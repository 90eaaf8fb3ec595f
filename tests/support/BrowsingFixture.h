#pragma once

#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace fixtures {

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
    // event loop would, the shown picture decoded and its smaller copy for
    // the zoom made, and gives what the client area then shows.
    static QImage shown(COrvaneView& view);
    static QRgb background(const COrvaneView& view);
    static bool isBlank(const QImage& image, QRgb colour);

protected:
    bool setUp();
    void tearDown();

    // The path written, or an empty string when the file could not be written.
    QString writeImage(const QString& name, const QByteArray& data);
    // Points the document at the folder with the given image index.
    void showFolder(int index);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<COrvaneDoc> m_document;
    std::unique_ptr<COrvaneView> m_view;
};

} // namespace fixtures
