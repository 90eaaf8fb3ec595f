#include "browsing/COrvaneDoc.h"

#include "browsing/FolderListing.h"
#include "browsing/ListingWalk.h"

#include <algorithm>

COrvaneDoc::COrvaneDoc(QObject* parent) : Document(parent), m_folder(new FolderListing(this))
{
    connect(m_folder, &FolderListing::listed, this, &COrvaneDoc::listed);
}

COrvaneDoc::~COrvaneDoc() = default;

bool COrvaneDoc::OnNewDocument()
{
    if (!Document::OnNewDocument())
        return false;
    setIndex(0);
    return true;
}

void COrvaneDoc::Serialize(QIODevice&, bool) {}

void COrvaneDoc::browse(const QString& folder, int index)
{
    m_strImageFolder = folder;
    m_folder->follow(folder);
    m_nImageIndex = index;
    settleLater();
    emit changed();
}

void COrvaneDoc::browseExtracted(const QString& folder, const QString& emptyFolderNote)
{
    m_emptyFolderNote = emptyFolderNote;
    m_emptyFolder = folder;
    browse(folder, 1);
}

void COrvaneDoc::nextImage()
{
    setIndex(m_nImageIndex + 1);
}

void COrvaneDoc::prevImage()
{
    setIndex(m_nImageIndex > 1 ? m_nImageIndex - 1 : m_nImageIndex);
}

void COrvaneDoc::firstImage()
{
    setIndex(1);
}

// Past any folder's end, the index is lowered to the last picture once the
// listing that the command asks for is in; far enough from INT_MAX that
// steps from it cannot overflow.
void COrvaneDoc::lastImage()
{
    constexpr int kPastTheEnd = 1 << 30;
    setIndex(std::max(kPastTheEnd, m_nImageIndex));
}

void COrvaneDoc::showPosition(int index)
{
    if (index >= 1)
        setIndex(index);
}

// Every command looks at the disk again, as every draw once did.
void COrvaneDoc::setIndex(int index)
{
    m_folder->refresh();
    settleLater();
    if (index == m_nImageIndex)
        return;
    m_nImageIndex = index;
    emit changed();
}

void COrvaneDoc::refresh()
{
    m_folder->refresh();
}

const QList<FoundFile>& COrvaneDoc::listing() const
{
    return m_folder->listing();
}

const FoundFile* COrvaneDoc::shownEntry() const
{
    return ListingWalk::walk(listing(), m_nImageIndex).entry;
}

int COrvaneDoc::shownPosition() const
{
    const ListingWalk::Result walked = ListingWalk::walk(listing(), m_nImageIndex);
    return walked.entry ? walked.index : 0;
}

QString COrvaneDoc::emptyFolderNote() const
{
    if (m_nImageIndex <= 0 || m_strImageFolder != m_emptyFolder || !listing().isEmpty())
        return {};
    return m_emptyFolderNote;
}

bool COrvaneDoc::isListing() const
{
    return m_folder->isListing();
}

void COrvaneDoc::waitForListing()
{
    m_folder->waitForListing();
}

void COrvaneDoc::settleLater()
{
    if (m_settling)
        return;
    m_settling = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_settling = false;
            settle();
        },
        Qt::QueuedConnection);
}

// A listing on its way lowers the index itself when it comes in: the one
// at hand is out of date.
void COrvaneDoc::settle()
{
    if (m_folder->isListing())
        return;
    const int walked = ListingWalk::walk(listing(), m_nImageIndex).index;
    if (walked == m_nImageIndex)
        return;
    m_nImageIndex = walked;
    emit changed();
}

// A listing that came in changes what is shown when it names other files
// or lowers the index. When another is already on its way (the folder
// changed while this one was taken), the index waits for that one: this
// one may lower it below a picture that is there.
void COrvaneDoc::listed(bool filesChanged)
{
    const int walked =
        m_folder->isListing() ? m_nImageIndex : ListingWalk::walk(listing(), m_nImageIndex).index;
    if (!filesChanged && walked == m_nImageIndex)
        return;
    m_nImageIndex = walked;
    emit changed();
}
