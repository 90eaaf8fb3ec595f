/*
 * Feeds finished tool files to an open ConversionPass while the tool is still writing. Each
 * offer() takes a folder listing, lets FinishedToolFiles pick what is ready, records the picks in
 * m_taken so that later offers pass over them, and adds them to the pass. When page looks are set,
 * masks and pictures that have one are left out. After close() the pass can finish once its last
 * file is done.
 */
#include "engine/ConversionBehindTool.h"

#include "engine/FinishedToolFiles.h"
#include "engine/OutputTypeInfo.h"
#include "engine/PageLook.h"

#include <QFileInfo>

// With a.ppm taken and a.png as its result, the list a.png, b.ppm becomes b.ppm, a.ppm. A name in
// both sets stays, being a tool file rewritten in place.
QStringList TakenFiles::writtenByTool(QStringList writtenSince) const
{
    writtenSince.removeIf(
        [this](const QString& name) { return results.contains(name) && !names.contains(name); });
    for (const QString& name : names) {
        if (!writtenSince.contains(name))
            writtenSince << name;
    }
    return writtenSince;
}

ConversionBehindTool::ConversionBehindTool(OutputType type, const QString& outputFolder,
                                           QStringList earlier, const ConversionChoices& choices,
                                           int workers)
    : m_type(type), m_choices(choices), m_earlier(std::move(earlier)),
      m_pass(ConversionPass::open(type, outputFolder, workers))
{
    m_pass->setChoices(choices);
    connect(m_pass.get(), &ConversionPass::progressed, this, &ConversionBehindTool::progressed);
    connect(m_pass.get(), &ConversionPass::finished, this, &ConversionBehindTool::finish);
}

void ConversionBehindTool::start() {}

void ConversionBehindTool::setLooks(std::shared_ptr<const PageLooks> looks)
{
    m_looks = std::move(looks);
    m_waitsForLooks = false;
}

void ConversionBehindTool::cancel()
{
    m_cancelled = true;
    m_pass->cancel();
}

void ConversionBehindTool::offer(const QList<FoundFile>& listing, const QStringList& writtenSince,
                                 const QStringList& notWritten, bool lastFinished)
{
    const OutputTypeInfo* type = OutputTypes::info(m_type);
    if (m_cancelled || !type)
        return;
    const QStringList written = m_taken.writtenByTool(writtenSince);
    QSet<QString> passedOver = m_taken.names;
    passedOver.unite(QSet<QString>(notWritten.cbegin(), notWritten.cend()));
    // Nothing is recorded as taken here, so the same files can still be picked from a later
    // listing.
    if (m_waitsForLooks)
        return;
    const QSet<QString> writtenNames(written.cbegin(), written.cend());
    FinishedToolFiles::Ready ready = FinishedToolFiles::select(*type, listing, writtenNames,
                                                               m_earlier, passedOver, lastFinished);
    if (m_looks) {
        // A file of its own only, with its look bound to it for the pass's
        // workers alone.
        QList<FoundFile> alone;
        QSet<QString> titles;
        for (const FoundFile& file : std::as_const(ready.files)) {
            if (!m_looks->isMask(file) && !m_looks->hasMask(file)) {
                alone << file;
                titles.insert(file.title);
            }
        }
        ready.files = alone;
        // A result bears its file's title.
        ready.results.removeIf([&titles](const QString& result) {
            return !titles.contains(QFileInfo(result).completeBaseName());
        });
        // A copy for this batch, since workers may still be reading the looks bound for earlier
        // ones. The pass copies its current choices into a task when a file is added, so
        // setChoices() has to come before add().
        auto bound = std::make_shared<PageLooks>(*m_looks);
        bound->bind(ready.files, writtenNames);
        ConversionChoices choices = m_choices;
        choices.looks = bound;
        m_pass->setChoices(choices);
    }
    for (const FoundFile& file : ready.files)
        m_taken.names.insert(file.name);
    m_taken.results.unite(QSet<QString>(ready.results.cbegin(), ready.results.cend()));
    m_pass->add(ready.files);
}

void ConversionBehindTool::close()
{
    m_pass->close();
}
