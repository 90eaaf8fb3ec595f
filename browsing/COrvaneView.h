#pragma once

#include "browsing/ShownImageCache.h"
#include "platform/CommandTarget.h"
#include "platform/ScrollModel.h"

#include <QAbstractScrollArea>

class COrvaneDoc;
class QPainter;

// The main window's client area: shows one image of the browsed folder at
// its natural size, chosen anew at every repaint, and carries the
// extraction and navigation commands.
//
// The scroll bars are the scroll area's own but follow the view's
// ScrollModel, which changes only in OnInitialUpdate, in a draw and when
// a bar is moved: a resize does not recompute them, and neither the wheel
// nor the keyboard scrolls.
class COrvaneView : public QAbstractScrollArea, public CommandTarget
{
    Q_OBJECT
public:
    explicit COrvaneView(COrvaneDoc* document, QWidget* parent = nullptr);

    COrvaneDoc* GetDocument() const { return m_document; }
    bool OnCommand(int id) override;

    // After every new document and every opened one: repaints everything
    // and brings the scroll state back to a 100 x 100 total at the origin.
    void OnInitialUpdate();
    // Draws the browsed folder's image at the document's index, the
    // painter's origin already following the scroll position.
    void OnDraw(QPainter& painter);

    void OnExtractImages();
    void OnNextImage();
    void OnPrevImage();
    // Repaints the whole client area with its background erased.
    void Invalidate();

    const ScrollModel& scrollModel() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qreal deviceRatio() const;
    void updateViewportSize();
    void applyScrollModel();
    void scheduleScrollSync();

    COrvaneDoc* m_document;
    ScrollModel m_scroll;
    ShownImageCache m_images;
    bool m_syncingBars = false;
    bool m_syncPending = false;
    bool m_initialUpdateOnShow = false;
};
