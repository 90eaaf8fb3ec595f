#pragma once

#include "uikit/ScrollModel.h"
#include "uikit/ZoomModel.h"

#include <QAbstractScrollArea>
#include <memory>

class COrvaneDoc;
class DecodeWorker;
class DisplayImage;
class FolderExtraction;
class QPainter;
class ShownImageCache;

// The main window's client area: draws the picture the browsing state
// (COrvaneDoc) points at, as it stands at every repaint, and takes the
// scrolling and zoom input for it. It follows the state and changes none of
// it; its browsing commands hand over to the state, and the extraction
// command to FolderExtraction.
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
// a step of zoom. In its place a one-line note says when it is being
// loaded, is too large, or cannot be shown and why, and a run that found no
// picture says so. Its accessible name is the name of the file it shows,
// empty while it shows none.
class COrvaneView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // The pictures are decoded on `decodes`, shared with the thumbnail
    // strip; on a worker of the view's own when null.
    explicit COrvaneView(COrvaneDoc* document, QWidget* parent = nullptr,
                         std::shared_ptr<DecodeWorker> decodes = {});
    ~COrvaneView() override;

    COrvaneDoc* document() const { return m_document; }
    // The worker the pictures are decoded on, with its memory budget.
    std::shared_ptr<DecodeWorker> decodes() const;

    // After every new document and every opened one: repaints everything
    // and brings the scroll state back to a 100 x 100 total at the origin.
    void OnInitialUpdate();
    // Draws the entry the browsing state shows, the painter's origin
    // already following the scroll position.
    void OnDraw(QPainter& painter);

    // The extraction command, run for this window.
    FolderExtraction& extraction() { return *m_extraction; }
    // Runs the extraction and, when it finishes, shows the first image of
    // its folder.
    void OnExtractImages();
    void OnNextImage();
    void OnPrevImage();
    void OnFirstImage();
    void OnLastImage();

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
    // Above 100 % each picture pixel is a sharp block unless smoothing is
    // on (平滑放大); below it the picture is always smoothed.
    void OnSmoothZoom() { setSmoothZoom(!m_smoothZoom); }
    bool smoothZoom() const { return m_smoothZoom; }
    void setSmoothZoom(bool smooth);
    // Copies the shown picture, whole and at its own size, to the
    // clipboard; nothing while none is shown.
    void OnEditCopy();
    // The shown picture's full path, as text.
    void OnCopyPath();

    // Where the browse stands, as the status bar tells it:
    // "3 / 12  pdf-002.png  2400 × 1800  100%"; empty while nothing is shown.
    QString statusLine() const { return m_statusLine; }
    // The note the last draw showed in place of a picture; empty when it
    // showed none.
    QString noteText() const { return m_noteText; }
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
    // Whether the shown picture is still being decoded, or waits for room
    // to be; meanwhile the view says so and answers as ever.
    bool isLoading() const;

signals:
    // The text of statusLine() changed.
    void statusLineChanged(const QString& text);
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
    // How the scroll bars stand towards the scroll model.
    enum class BarSync
    {
        InStep,       // they show the model
        AwaitingShow, // the initial update is to run again once the view has its shown size
        Queued,       // a draw changed the model; the bars follow once the paint is over
        Applying,     // the bars are being set from the model, and their signals are echoes
    };

    void drawNote(QPainter& painter, const QString& text);
    qreal deviceRatio() const;
    void updateViewportSize();
    void applyScrollModel();
    void scheduleScrollSync();
    void followScrollBars();
    void drawImage(QPainter& painter, const DisplayImage& image, const DisplayImage* scaled);
    void zoomAround(bool in, QPoint cursor);
    // The pointer over the viewport in device pixels, or the viewport's
    // centre when it is elsewhere.
    QPoint zoomCursor() const;
    void applyZoom(const ZoomModel& zoom, QPoint position);
    void scrollByWheel(QWheelEvent* event);
    void setStatusLine(const QString& text);

    COrvaneDoc* m_document;
    ScrollModel m_scroll;
    std::unique_ptr<ShownImageCache> m_images;
    std::unique_ptr<FolderExtraction> m_extraction;
    BarSync m_barSync = BarSync::InStep;
    ZoomModel m_zoom;
    bool m_smoothZoom = false;
    // The size of the picture the last draw showed, for the zoom commands.
    QSize m_shownPicture;
    QString m_statusLine;
    QString m_noteText;
    // What the wheel has turned short of a whole line, per axis.
    QPoint m_wheelRest;
};
