#pragma once

#include "system/FileFinder.h"

#include <QDockWidget>
#include <memory>

class DecodeWorker;
class QListView;
class ThumbnailModel;

// A dockable strip of the browsed folder's pictures, small, in the order of
// the listing, the shown one selected; a click (or Enter) on one shows it.
// While the strip is hidden it does no work at all: the listing is taken
// in when it shows again. Its decodes share the image view's worker and
// memory budget when it is given them.
class ThumbnailStrip : public QDockWidget
{
    Q_OBJECT
public:
    explicit ThumbnailStrip(const QString& title, std::shared_ptr<DecodeWorker> worker = {},
                            QWidget* parent = nullptr);

    // The folder's listing and the 1-based position shown (0 for none).
    void setShown(const QList<FoundFile>& listing, int position);

    QListView* listView() const { return m_list; }
    ThumbnailModel* model() const { return m_model; }

signals:
    // The user chose the picture at this 1-based position.
    void pictureChosen(int position);

private:
    void choose(const QModelIndex& index);
    void selectShown();

    ThumbnailModel* m_model;
    QListView* m_list;
    int m_position = 0;
};
