#pragma once

#include "system/ListingCache.h"
#include "uikit/ScrollModel.h"
#include "uikit/ZoomModel.h"

#include <QAbstractScrollArea>
#include <memory>
#include <optional>

class COrvaneDoc;
class DisplayImage;
class QPainter;
class Settings;
class ShownImageCache;

// The main window's client area: shows one image of the browsed folder at
// its natural size, chosen anew at every repaint, and carries the
// extraction and navigation commands.
//
// The scroll bars are the scroll area's own but follow the view's
// ScrollModel, which changes only in OnInitialUpdate, in a draw, on a zoom
// and when a bar is moved: a resize does not recompute them. While the bars
// show, the arrow keys move them by a line and Home and End to their ends,
// as the bars' own arrows and ends would, and the wheel scrolls (Shift+wheel
// across). Ctrl+wheel zooms around the pointer.
//
// The picture is drawn at its natural size from the top-left corner unless
// the zoom (ZoomModel) says otherwise: fitted to the view and centred, or at
// a step of zoom. Its accessible name is the name of the file it shows,
// empty while it shows none.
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

    // Where the extraction's options and prompt folders are kept; the
    // program's own settings, read afresh for each run, unless set.
    void setSettings(Settings* settings) { m_settings = settings; }
    // Runs the extraction and, when it finishes, shows the first image of
    // its folder.
    void OnExtractImages();
    // The same for a PDF that came from outside (the command line, a drop
    // on the window): the run starts at the folder prompt.
    void extractFrom(const QString& pdfPath);
    void OnNextImage();
    void OnPrevImage();
    // Shows the picture at this 1-based position of the folder's listing.
    void showPosition(int index);

    // The zoom commands: F toggles fitting the picture to the view,
    // Ctrl+0 the natural size, Ctrl+= and Ctrl+- a step in or out around
    // the pointer when it is over the view, around the view's centre
    // otherwise.
    void OnZoomFit();
    void OnZoomNatural();
    void OnZoomIn();
    void OnZoomOut();
    const ZoomModel& zoom() const { return m_zoom; }
    void setZoom(const ZoomModel& zoom);
    // Copies the shown picture, whole and at its own size, to the
    // clipboard; nothing while none is shown.
    void OnEditCopy();

    // Where the browse stands, as the status bar tells it:
    // "3 / 12  pdf-002.png  2400 × 1800  100%"; empty while nothing is shown.
    QString whereText() const { return m_whereText; }
    // The folder's pictures as the last draw listed them, and the 1-based
    // position it showed (0 for none).
    const QList<FoundFile>& shownListing() const { return m_shownListing; }
    int shownPosition() const { return m_shownPosition; }
    // Repaints the whole client area with its background erased.
    void invalidate();

    const ScrollModel& scrollModel() const { return m_scroll; }
    // The shown image and its neighbours are decoded in the background;
    // this waits until they are (tests and benchmarks).
    void waitForNeighbours();
    // Decoded images held, the shown one's included.
    int heldImages() const;
    // Smaller copies held for the zoom, and whether the shown picture's is
    // being made (meanwhile the picture is drawn scaled by the painter).
    int scaledCopies() const;
    bool isScaling() const;
    // Whether the shown picture is still being decoded; meanwhile the view
    // says so and answers as ever.
    bool isLoading() const;

signals:
    // The text of whereText() changed.
    void whereChanged(const QString& text);
    // A draw listed another folder or showed another position.
    void positionChanged();
    void zoomChanged();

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
    void drawImage(QPainter& painter, const DisplayImage& image, const DisplayImage* scaled);
    void zoomAround(bool in, QPoint cursor);
    // The pointer over the viewport in device pixels, or the viewport's
    // centre when it is elsewhere.
    QPoint zoomCursor() const;
    void applyZoom(const ZoomModel& zoom, QPoint position);
    void scrollByWheel(QWheelEvent* event);
    void setWhere(const QString& text);

    COrvaneDoc* m_document;
    Settings* m_settings = nullptr;
    ScrollModel m_scroll;
    ListingCache m_listings;
    std::unique_ptr<ShownImageCache> m_images;
    BarSync m_barSync = BarSync::InStep;
    // What the view says while the folder of a run that found no picture
    // is shown empty.
    QString m_emptyFolderNote;
    QString m_emptyFolder;
    ZoomModel m_zoom;
    // The size of the picture the last draw showed, for the zoom commands.
    QSize m_shownPicture;
    QString m_whereText;
    QList<FoundFile> m_shownListing;
    int m_shownPosition = 0;
    // What the wheel has turned short of a whole line, per axis.
    QPoint m_wheelRest;
};
