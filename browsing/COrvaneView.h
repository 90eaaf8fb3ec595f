#pragma once

#include "platform/CommandTarget.h"

#include <QAbstractScrollArea>

class COrvaneDoc;

// The main window's client area: shows one image of the browsed folder and
// carries the extraction and navigation commands.
class COrvaneView : public QAbstractScrollArea, public CommandTarget
{
    Q_OBJECT
public:
    explicit COrvaneView(COrvaneDoc* document, QWidget* parent = nullptr);

    COrvaneDoc* GetDocument() const { return m_document; }
    bool OnCommand(int id) override;

    void OnExtractImages();
    void OnNextImage();
    void OnPrevImage();
    // Called when a document is set up in the frame (new or opened).
    void OnInitialUpdate();
    // Repaints the whole client area with its background erased.
    void Invalidate();

private:
    COrvaneDoc* m_document;
};
