/*
 * Provides a sample PDF, scripted dialog actions, message texts and tool arguments for tests of
 * the extraction command. The constructor fills m_firstPages and adds those same entries to the
 * PDF, so the pictures a test expects and the ones the document holds have one source.
 * chooseType() and finishType() only build callables, which act on the dialog when it is handed to
 * them later. setUpCase() has to run before expectSameDirectory(), which needs the recorded
 * directory.
 */
#include "support/ExtractionFixture.h"

#include "engine/ExtractionRequest.h"
#include "extraction/CDlgtype.h"
#include "res/ResourceIds.h"
#include "support/ModalDriver.h"
#include "support/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>

namespace fixtures {

const QString ExtractionFixture::kDoneLine = QString::fromUtf8("图片提取完成。");
const QString ExtractionFixture::kDone = QString::fromUtf8("图片提取完成。\n已搜索第 1 至 3 页。");
const QString ExtractionFixture::kCaption = QString::fromUtf8("信息");
const QString ExtractionFixture::kFolderTitle = QString::fromUtf8("选择图片保存目录：");

QString ExtractionFixture::toolRunning(int written)
{
    return QString::fromUtf8("正在从 PDF 文件提取图片……已写出 %1 个文件。").arg(written);
}

ExtractionFixture::ExtractionFixture()
{
    // Size and seed differ from picture to picture, so a swapped pair can be told apart. At one
    // bit per pixel, the 9-pixel row takes two bytes, the second mostly padding.
    m_firstPages = {
        {picture(Variant::Weave, QSize(9, 4), 1), PdfFixture::ColorSpace::Gray1},
        {picture(Variant::Weave, QSize(8, 5), 2), PdfFixture::ColorSpace::Gray8},
        {picture(Variant::Weave, QSize(7, 6), 3), PdfFixture::ColorSpace::Rgb8},
        {picture(Variant::Weave, QSize(6, 7), 4), PdfFixture::ColorSpace::Rgb8},
    };
    m_pdf.addImage(1, m_firstPages[0].picture, m_firstPages[0].colorSpace);
    m_pdf.addImage(2, m_firstPages[1].picture, m_firstPages[1].colorSpace,
                   PdfFixture::Encoding::Flate);
    // Page 3 carries two images, so the first three pages give four pictures.
    m_pdf.addImage(3, m_firstPages[2].picture, m_firstPages[2].colorSpace);
    m_pdf.addImage(3, m_firstPages[3].picture, m_firstPages[3].colorSpace,
                   PdfFixture::Encoding::Flate);
    // The images of pages 4 and 5 stay out of m_firstPages, whose entries match the range 1 to 3
    // named in kDone.
    m_pdf.addImage(4, picture(Variant::Weave, QSize(5, 3), 5), PdfFixture::ColorSpace::Gray8);
    m_pdf.addImage(5, picture(Variant::Weave, QSize(4, 2), 6), PdfFixture::ColorSpace::Rgb8,
                   PdfFixture::Encoding::Flate);
}

bool ExtractionFixture::setUpCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_startDirectory = QDir::currentPath();
    return toolIsBesideTest();
}

void ExtractionFixture::expectSameDirectory() const
{
    const QString now = QDir::currentPath();
    // The directory goes back before QCOMPARE, which would leave the function on a mismatch.
    QDir::setCurrent(m_startDirectory);
    QCOMPARE(now, m_startDirectory);
}

QString ExtractionFixture::toolDirectory()
{
    return QCoreApplication::applicationDirPath();
}

bool ExtractionFixture::toolIsBesideTest()
{
    // Also false when there is no such file.
    return QFileInfo(QDir(toolDirectory()).filePath("pdfimages")).isExecutable();
}

std::function<void(QDialog&)> ExtractionFixture::chooseType(int radioId)
{
    // The id is captured by value because the callable outlives this call. A failing QVERIFY
    // records the failure but returns only from the lambda.
    return [radioId](QDialog& dialog) { QVERIFY(ModalDriver::chooseType(&dialog, radioId)); };
}

std::function<void(QDialog&)> ExtractionFixture::finishType(int buttonId)
{
    return [buttonId](QDialog& dialog) {
        // Casting to a reference throws std::bad_cast if some other dialog turns up.
        auto& type = dynamic_cast<CDlgtype&>(dialog);
        qobject_cast<QRadioButton*>(type.control(ids::IDC_RADIO_PNG))->click();
        // kCloseBox is 0, so that value cannot stand for a button here.
        if (buttonId == kCloseBox)
            dialog.close();
        else
            QTest::mouseClick(qobject_cast<QPushButton*>(type.control(buttonId)), Qt::LeftButton);
    };
}

QString ExtractionFixture::cancelled(int converted, int kept)
{
    return QString::fromUtf8("图片提取已取消。已转换 %1 个图片，%2 个保留为 pdfimages 写出的文件。")
        .arg(converted)
        .arg(kept);
}

QStringList ExtractionFixture::toolArguments(const QString& pdfPath, const QString& outputFolder,
                                             const std::optional<QString>& password,
                                             const ExtractionOptions& options, OutputType type)
{
    // The list comes from ExtractionRequest itself, not from a copy of its rules; the password
    // stays optional, which keeps "none" distinct from an empty one.
    ExtractionRequest request;
    request.pdfPath = pdfPath;
    request.outputFolder = outputFolder;
    request.password = password;
    request.options = options;
    request.type = type;
    return request.toolArguments();
}

} // namespace fixtures
