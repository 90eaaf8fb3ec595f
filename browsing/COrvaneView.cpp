#include "browsing/COrvaneView.h"

#include "browsing/COrvaneDoc.h"
#include "extraction/ExtractionCommand.h"
#include "res/ResourceIds.h"

#include <QScrollBar>

COrvaneView::COrvaneView(COrvaneDoc* document, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(document)
{
}

bool COrvaneView::OnCommand(int id)
{
    switch (id) {
    case ids::ID_EXTRACT_IMAGES:
    case ids::ID_EXTRACT_IMAGES_MENU:
        OnExtractImages();
        return true;
    case ids::ID_NEXT_IMAGE:
        OnNextImage();
        return true;
    case ids::ID_PREV_IMAGE:
        OnPrevImage();
        return true;
    default:
        return false;
    }
}

void COrvaneView::OnExtractImages()
{
    ExtractionCommand command(this);
    if (command.run(*GetDocument()))
        Invalidate();
}

// The index has no upper bound here: the next repaint lowers it to the
// number of images when it has gone past the last one.
void COrvaneView::OnNextImage()
{
    ++GetDocument()->m_nImageIndex;
    Invalidate();
}

void COrvaneView::OnPrevImage()
{
    if (GetDocument()->m_nImageIndex > 1)
        --GetDocument()->m_nImageIndex;
    Invalidate();
}

void COrvaneView::OnInitialUpdate()
{
    const QSize total(100, 100);
    horizontalScrollBar()->setRange(0, qMax(0, total.width() - viewport()->width()));
    verticalScrollBar()->setRange(0, qMax(0, total.height() - viewport()->height()));
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    Invalidate();
}

void COrvaneView::Invalidate()
{
    viewport()->update();
}
