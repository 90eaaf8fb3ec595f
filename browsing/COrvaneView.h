#pragma once

#include "system/ListingCache.h"
#include "uikit/ScrollModel.h"

#include <QAbstractScrollArea>
#include <memory>
#include <optional>

class COrvaneDoc;
class QPainter;
class ShownImageCache;

// The main window's client area: shows one image of the browsed folder at
// its natural size, chosen anew at every repaint, and carries the
// extraction and navigation commands.
//
// The scroll bars are the scroll area's own but follow the view's
// ScrollModel, which changes only in OnInitialUpdate, in a draw and when
// a bar is moved: a resize does not recompute them, and the wheel does not
// scroll. While the bars show, the arrow keys move them by a line and Home
// and End to their ends, as the bars' own arrows and ends would.
//
// Its accessible name is the name of the file it shows, empty while it
// shows none.
class COrvaneView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit COrvaneView(COrvaneDoc* document, QWidget* parent = nullptr);
    ~COrvaneView() override;

    // After every new document and every opened one: repaints everything
    // and brings the scroll state back to a 100 x 100 total at the origin.
    void OnInitialUpdate();
    // Draws the browsed folder's image at the document's index, the
    // painter's origin already following the scroll position. Two effects
    // reach beyond the view: the browsed folder becomes the process's
    // current directory, and an index past the folder's last image is
    // lowered to the number of images.
    void OnDraw(QPainter& painter);

    // Runs the extraction and, when it finishes, shows the first image of
    // its folder.
    void OnExtractImages();
    // The same for a PDF that came from outside (the command line, a drop
    // on the window): the run starts at the folder prompt.
    void extractFrom(const QString& pdfPath);
    void OnNextImage();
    void OnPrevImage();
    // Repaints the whole client area with its background erased.
    void invalidate();

    const ScrollModel& scrollModel() const { return m_scroll; }
    // The shown image and its neighbours are decoded in the background;
    // this waits until they are (tests and benchmarks).
    void waitForNeighbours();
    // Decoded images held, the shown one's included.
    int heldImages() const;
    // Whether the shown picture is still being decoded; meanwhile the view
    // says so and answers as ever.
    bool isLoading() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runExtraction(const std::optional<QString>& givenPdf);
    // How the scroll bars stand towards the scroll model.
    enum class BarSync
    {
        InStep,       // they show the model
        AwaitingShow, // the initial update is to run again once the view has its shown size
        Queued,       // a draw changed the model; the bars follow once the paint is over
        Applying,     // the bars are being set from the model, and their signals are echoes
    };

    bool enterBrowsedFolder();
    void drawNote(QPainter& painter, const QString& text);
    qreal deviceRatio() const;
    void updateViewportSize();
    void applyScrollModel();
    void scheduleScrollSync();

    COrvaneDoc* m_document;
    ScrollModel m_scroll;
    ListingCache m_listings;
    std::unique_ptr<ShownImageCache> m_images;
    BarSync m_barSync = BarSync::InStep;
    // What the view says while the folder of a run that found no picture
    // is shown empty.
    QString m_emptyFolderNote;
    QString m_emptyFolder;
};
