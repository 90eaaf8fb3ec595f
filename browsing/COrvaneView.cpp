#include "browsing/COrvaneView.h"

#include "browsing/COrvaneDoc.h"
#include "extraction/ExtractionCommand.h"
#include "res/ResourceIds.h"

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

void COrvaneView::Invalidate()
{
    viewport()->update();
}
