#include "engine/PdfAccess.h"

#include "system/Paths.h"

#include <QDir>
#include <climits>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace {
// The count of the top of the page tree, as the tool takes it, not a walk
// of the tree: the two disagree only in a damaged file, where the tool's
// count is the one that decides which pages it searches.
Expected<int> pagesOf(QPDF& pdf)
{
    QPDFObjectHandle count = pdf.getRoot().getKey("/Pages").getKey("/Count");
    if (!count.isNumber())
        return Failure{QStringLiteral("the page tree has no page count")};
    const double pages = count.getNumericValue();
    if (!(pages >= 1) || pages > double(INT_MAX))
        return Failure{QStringLiteral("the page tree counts %1 pages").arg(pages)};
    return int(pages);
}

void process(QPDF& pdf, const QString& pdfPath, const std::optional<QString>& password)
{
    pdf.setSuppressWarnings(true);
    const QByteArray path = Paths::toNative(pdfPath);
    const QByteArray secret = password ? password->toUtf8() : QByteArray();
    pdf.processFile(path.constData(), password ? secret.constData() : nullptr);
}
} // namespace

Expected<int> PdfAccess::count(const QString& pdfPath, const std::optional<QString>& password)
{
    try {
        QPDF pdf;
        process(pdf, pdfPath, password);
        return pagesOf(pdf);
    } catch (const std::exception& error) {
        return Failure{QString::fromLocal8Bit(error.what())};
    }
}

PdfAccess::Opened PdfAccess::open(const QString& pdfPath, const std::optional<QString>& password,
                                  const QString& copyFolder)
{
    Opened opened;
    try {
        QPDF pdf;
        try {
            process(pdf, pdfPath, password);
        } catch (const QPDFExc& error) {
            if (error.getErrorCode() == qpdf_e_password) {
                opened.passwordRefused = true;
                return opened;
            }
            throw;
        }
        const Expected<int> pages = pagesOf(pdf);
        opened.pageCount = pages ? *pages : 0;
        // Only a PDF that needs the password to open gets a copy: the tool
        // reads one locked with an owner password alone as it is.
        if (!password || !pdf.isEncrypted())
            return opened;
        const QString copy = QDir(copyFolder).filePath(QStringLiteral("open.pdf"));
        const QByteArray copyPath = Paths::toNative(copy);
        QPDFWriter writer(pdf, copyPath.constData());
        writer.setPreserveEncryption(false);
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        opened.toolCopy = copy;
    } catch (const std::exception& error) {
        opened.unreadable = Failure{QString::fromLocal8Bit(error.what())};
    }
    return opened;
}
