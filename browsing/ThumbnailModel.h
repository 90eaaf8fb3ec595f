#pragma once

#include "system/BackgroundTask.h"
#include "system/FileFinder.h"

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QSize>
#include <memory>

class DecodeWorker;

// The folder's pictures as a list of small images, made only for the rows
// a view asks to draw: each is decoded under the rules the image view uses
// (regular files only, the header checked, the decode limit), then scaled
// down. The decodes run one at a time on the worker the image view shares
// (DecodeWorker), after everything the view asks for, each within what the
// shared MemoryBudget leaves and at most a quarter of its limit; one that
// finds too little room is tried again once enough is left, and none starts
// while a decode of the view waits for room. What was made is kept, up to a
// bound, until the listing changes.
//
// Requests for rows scrolled past are dropped before their decode starts;
// the newest request goes first.
class ThumbnailModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kSide = 96;

    // Shares `worker` with the image view; one of its own when null.
    explicit ThumbnailModel(std::shared_ptr<DecodeWorker> worker = {}, QObject* parent = nullptr);
    ~ThumbnailModel() override;

    // Starts over when the listing differs from the one shown.
    void setListing(const QList<FoundFile>& listing);
    const QList<FoundFile>& listing() const { return m_listing; }

    // The worker and the budget its decodes share.
    const std::shared_ptr<DecodeWorker>& worker() const { return m_worker; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Decodes that came back with an image or without one (tests and
    // benchmarks); requests dropped, and those put off for want of room
    // after reading the header, are not counted.
    int decodesMade() const { return m_decodesMade; }
    // Waits until every request has been decoded, or waits for room, and
    // takes in what was made.
    void waitForDecodes();

private:
    // What a thumbnail's decode gave: the small image, or the bytes the
    // picture needs when the room it was given was too small.
    struct Made
    {
        QImage thumbnail;
        qint64 needed = 0;
    };

    void request(int row) const;
    void startNext();
    void delivered(const QString& path, const Made& made);
    void dropAll();
    // The room a thumbnail's decode may take now.
    qint64 roomFor(const QString& path) const;
    void roomChanged();

    std::shared_ptr<DecodeWorker> m_worker;
    QList<FoundFile> m_listing;
    QHash<QString, int> m_rows;
    // Made thumbnails by path; a null image for a file that gave none.
    mutable QCache<QString, QImage> m_made;
    // Rows asked for and not started, oldest first.
    mutable QList<QString> m_queue;
    mutable bool m_startQueued = false;
    // The decode under way, and its file.
    BackgroundTask m_running;
    QString m_runningPath;
    // Pictures that found too little room, by the bytes they need.
    QHash<QString, qint64> m_waiting;
    int m_decodesMade = 0;
    QImage m_placeholder;
    QObject m_receiver;
};
