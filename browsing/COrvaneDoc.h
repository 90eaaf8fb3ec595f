#pragma once

#include "system/FileFinder.h"
#include "uikit/Document.h"

#include <QList>
#include <QString>

class FolderListing;

// The browsing state, in one place: which folder's images are shown
// (m_strImageFolder), which of them (m_nImageIndex), the folder's listing
// as the disk has it, and what to say while a run that found no picture
// leaves the folder empty. Whatever changes any of it says so (changed()),
// and the view, the status bar and the thumbnail strip follow. Its files
// store nothing.
//
// The index is 1-based into the listing of "pdf-*.*"; 0 shows nothing. Next
// raises it with no upper bound and previous lowers it only while it is
// above 1; once the event loop runs, an index past the end of a listing
// that has entries is lowered to the number of entries. An empty listing
// (a folder with no matching entry, or one not listed yet) leaves it alone.
// The folder is listed again at every command and whenever it changes on
// disk (FolderListing).
class COrvaneDoc : public Document
{
    Q_OBJECT
public:
    explicit COrvaneDoc(QObject* parent = nullptr);
    ~COrvaneDoc() override;

    // Shows nothing, in the same folder.
    bool OnNewDocument() override;
    void Serialize(QIODevice& file, bool storing) override;

    const QString& imageFolder() const { return m_strImageFolder; }
    int imageIndex() const { return m_nImageIndex; }

    // Browses `folder` (a full path, or empty for none) from `index`.
    void browse(const QString& folder, int index);
    // After a run that reached its end: its folder from the first picture,
    // and the note to show while it holds none (empty when the run wrote
    // some).
    void browseExtracted(const QString& folder, const QString& emptyFolderNote);
    void nextImage();
    void prevImage();
    // The folder's first and last picture; the last as the next listing
    // finds it.
    void firstImage();
    void lastImage();
    // The picture at this 1-based position; nothing for a position below 1.
    void showPosition(int index);
    // Lists the folder again; the commands do so themselves.
    void refresh();

    // The folder's entries, as last listed.
    const QList<FoundFile>& listing() const;
    // The entry the index points at (the last one for an index past the
    // end) and its 1-based position; nullptr and 0 while none is.
    const FoundFile* shownEntry() const;
    int shownPosition() const;
    // What to say where the pictures would be: the note of the last run,
    // when it found none, while its folder is browsed, holds no entry and
    // the index is above 0; empty otherwise.
    QString emptyFolderNote() const;

    // Whether a listing of the folder is being taken (tests and benchmarks
    // wait for it with waitForListing()).
    bool isListing() const;
    void waitForListing();

signals:
    void changed();

private:
    void setIndex(int index);
    // The index is lowered to the listing once the event loop runs, as the
    // window would have drawn the last entry by then, or when a listing
    // comes in.
    void settleLater();
    void settle();
    void listed(bool filesChanged);

    QString m_strImageFolder;
    int m_nImageIndex = 0;
    // The note of the last run, and the folder it wrote to.
    QString m_emptyFolderNote;
    QString m_emptyFolder;
    FolderListing* m_folder;
    bool m_settling = false;
};
