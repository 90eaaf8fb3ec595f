#pragma once

#include "system/BackgroundTask.h"
#include "system/FileFinder.h"

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QThreadPool>

// The folder's pictures as a list of small images, made only for the rows
// a view asks to draw: each is decoded on a worker of its own under the
// rules the image view uses (regular files only, the header checked, the
// decode limit), within a quarter of the decode limit's memory so that it
// never competes with the shown picture for the rest, then scaled down.
// What was made is kept, up to a bound, until the listing changes.
//
// Requests for rows scrolled past are taken back before the worker starts
// them; the newest request goes first.
class ThumbnailModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kSide = 96;

    explicit ThumbnailModel(QObject* parent = nullptr);
    ~ThumbnailModel() override;

    // Starts over when the listing differs from the one shown.
    void setListing(const QList<FoundFile>& listing);
    const QList<FoundFile>& listing() const { return m_listing; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Decodes that came back with an image or without one (tests and
    // benchmarks); requests taken back are not counted.
    int decodesMade() const { return m_decodesMade; }
    // Waits until the worker has nothing left to do, then takes in what it
    // made.
    void waitForDecodes();

    // Two listings are the same when they name the same files in order.
    static bool sameListing(const QList<FoundFile>& a, const QList<FoundFile>& b);

private:
    void request(int row) const;
    void takeBackStale() const;
    void delivered(const QString& path, const QImage& thumbnail);
    void dropAll();

    QList<FoundFile> m_listing;
    QHash<QString, int> m_rows;
    // Made thumbnails by path; a null image for a file that gave none.
    mutable QCache<QString, QImage> m_made;
    mutable QHash<QString, BackgroundTask> m_pending;
    mutable QList<QString> m_pendingOrder;
    mutable int m_sequence = 0;
    int m_decodesMade = 0;
    QImage m_placeholder;
    QObject m_receiver;
    mutable QThreadPool m_worker;
};
