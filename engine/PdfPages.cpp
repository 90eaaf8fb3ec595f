#include "engine/PdfPages.h"

#include "system/Paths.h"

#include <climits>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>

Expected<int> PdfPages::count(const QString& pdfPath, const std::optional<QString>& password)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        const QByteArray path = Paths::toNative(pdfPath);
        const QByteArray secret = password ? password->toUtf8() : QByteArray();
        pdf.processFile(path.constData(), password ? secret.constData() : nullptr);
        // The count of the top of the page tree, as the tool takes it, not a
        // walk of the tree: the two disagree only in a damaged file, where
        // the tool's count is the one that decides which pages it searches.
        QPDFObjectHandle count = pdf.getRoot().getKey("/Pages").getKey("/Count");
        if (!count.isNumber())
            return Failure{QStringLiteral("the page tree has no page count")};
        const double pages = count.getNumericValue();
        if (!(pages >= 1) || pages > double(INT_MAX))
            return Failure{QStringLiteral("the page tree counts %1 pages").arg(pages)};
        return int(pages);
    } catch (const QPDFExc& error) {
        return Failure{QString::fromLocal8Bit(error.what())};
    } catch (const std::exception& error) {
        return Failure{QString::fromLocal8Bit(error.what())};
    }
}
