#include "engine/ConversionBehindTool.h"

#include "engine/FinishedToolFiles.h"
#include "engine/OutputTypeInfo.h"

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
    : m_type(type), m_earlier(std::move(earlier)),
      m_pass(ConversionPass::open(type, outputFolder, workers))
{
    m_pass->setChoices(choices);
    connect(m_pass.get(), &ConversionPass::progressed, this, &ConversionBehindTool::progressed);
    connect(m_pass.get(), &ConversionPass::finished, this, &ConversionBehindTool::finish);
}

void ConversionBehindTool::start() {}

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
    const FinishedToolFiles::Ready ready = FinishedToolFiles::select(
        *type, listing, QSet<QString>(written.cbegin(), written.cend()), m_earlier, passedOver,
        lastFinished);
    for (const FoundFile& file : ready.files)
        m_taken.names.insert(file.name);
    m_taken.results.unite(QSet<QString>(ready.results.cbegin(), ready.results.cend()));
    m_pass->add(ready.files);
}

void ConversionBehindTool::close()
{
    m_pass->close();
}
