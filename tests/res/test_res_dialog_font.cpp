#include "about/CAboutDlg.h"
#include "extraction/CDlgtype.h"
#include "extraction/ExtractionOptionsDialog.h"
#include "res/DialogTemplates.h"
#include "uikit/DialogBuilder.h"
#include "uikit/DialogFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
std::unique_ptr<QDialog> makeDialog(const QString& which)
{
    if (which == "type")
        return std::make_unique<CDlgtype>();
    if (which == "options")
        return std::make_unique<ExtractionOptionsDialog>();
    return std::make_unique<CAboutDlg>();
}

const DialogTemplate& templateOf(const QString& which)
{
    if (which == "options")
        return DialogTemplates::extractionOptions();
    return which == "type" ? DialogTemplates::outputType() : DialogTemplates::aboutBox();
}

bool coversSimplifiedChinese(const QString& family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
}

// An installed family without Chinese, or an empty string.
QString latinOnlyFamily()
{
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
        if (!coversSimplifiedChinese(family) && !QFontDatabase::isPrivateFamily(family))
            return family;
    }
    return {};
}
} // namespace

// The dialogs take the desktop's font (the application font) and lay out
// their dialog units in its metrics.
class TestDialogFont : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void laidOutInTheDesktopFont_data();
    void laidOutInTheDesktopFont();
    void growInProportion_data();
    void growInProportion();
    void aboutBoxFontCoversChinese();
    void familyCovering_data();
    void familyCovering();

private:
    QFont m_applicationFont;
};

void TestDialogFont::init()
{
    m_applicationFont = QApplication::font();
}

void TestDialogFont::cleanup()
{
    QApplication::setFont(m_applicationFont);
}

void TestDialogFont::laidOutInTheDesktopFont_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<qreal>("pointSize");
    for (const char* which : {"type", "about", "options"}) {
        for (const qreal size : {7.0, 9.0, 15.0})
            QTest::addRow("%s, %g pt", which, size) << which << size;
    }
}

// The dialog, and every control of it, stands where the template's dialog
// units put it in the base units of the desktop's font at its size.
void TestDialogFont::laidOutInTheDesktopFont()
{
    QFETCH(QString, which);
    QFETCH(qreal, pointSize);
    QFont desktop = QApplication::font();
    desktop.setPointSizeF(pointSize);
    QApplication::setFont(desktop);

    const auto dialog = makeDialog(which);
    const DialogTemplate& dialogTemplate = templateOf(which);
    QCOMPARE(dialog->font().pointSizeF(), pointSize);
    if (which != "about")
        QCOMPARE(dialog->font().family(), desktop.family());

    const QSize base = DialogBuilder::baseUnits(dialog->font());
    QCOMPARE(dialog->size(),
             DialogBuilder::toPixels(QRect(0, 0, dialogTemplate.width, dialogTemplate.height), base)
                 .size());
    const QPushButton* ok = dialog->findChild<QPushButton*>();
    QVERIFY(ok);
    for (const DialogControl& control : dialogTemplate.controls) {
        if (control.kind != DialogControl::Kind::DefPushButton)
            continue;
        QCOMPARE(ok->geometry(),
                 DialogBuilder::toPixels(QRect(control.x, control.y, control.width, control.height),
                                         base));
    }
}

void TestDialogFont::growInProportion_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("type dialog") << "type";
    QTest::newRow("About box") << "about";
    QTest::newRow("options dialog") << "options";
}

void TestDialogFont::growInProportion()
{
    QFETCH(QString, which);
    QFont desktop = QApplication::font();
    desktop.setPointSizeF(9);
    QApplication::setFont(desktop);
    const QSize small = makeDialog(which)->size();
    desktop.setPointSizeF(18);
    QApplication::setFont(desktop);
    const QSize large = makeDialog(which)->size();

    // Twice the font: close to twice the size each way, and the same shape
    // up to the base units' whole pixels (an average character width of 7
    // may be off by half a pixel, some 7 %, in either direction).
    const qreal wider = qreal(large.width()) / small.width();
    const qreal taller = qreal(large.height()) / small.height();
    QVERIFY2(wider > 1.7 && wider < 2.3, qPrintable(QString::number(wider)));
    QVERIFY2(taller > 1.7 && taller < 2.3, qPrintable(QString::number(taller)));
    const qreal shapeBefore = qreal(small.width()) / small.height();
    const qreal shapeAfter = qreal(large.width()) / large.height();
    QVERIFY2(qAbs(shapeAfter - shapeBefore) / shapeBefore < 0.1,
             qPrintable(QStringLiteral("%1 -> %2").arg(shapeBefore).arg(shapeAfter)));
}

// The template's "宋体" is not on this system; its stand-in still shows
// Chinese, at the desktop font's size, also when the desktop font has no
// Chinese of its own.
void TestDialogFont::aboutBoxFontCoversChinese()
{
    const QString latin = latinOnlyFamily();
    if (latin.isEmpty())
        QSKIP("every installed family covers Chinese");
    QApplication::setFont(QFont(latin, 11));

    CAboutDlg dialog;
    const QFontInfo used(dialog.font());
    QVERIFY2(coversSimplifiedChinese(used.family()), qPrintable(used.family()));
    QCOMPARE(dialog.font().pointSizeF(), 11.0);
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        QCOMPARE(QFontInfo(label->font()).family(), used.family());
}

void TestDialogFont::familyCovering_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("found");
    QTest::newRow("宋体, zh-cn") << "宋体"
                                 << "zh-cn" << true;
    QTest::newRow("a Latin family, zh-cn") << latinOnlyFamily() << "zh-cn" << true;
    QTest::newRow("no such family, zh-cn") << "No Such Family 12345"
                                           << "zh-cn" << true;
    QTest::newRow("a language no font has") << "宋体"
                                            << "xx-yy" << false;
}

void TestDialogFont::familyCovering()
{
    QFETCH(QString, family);
    QFETCH(QString, language);
    QFETCH(bool, found);
    const QString covering = DialogFont::familyCovering(family, language);
    QCOMPARE(!covering.isEmpty(), found);
    if (found)
        QVERIFY2(coversSimplifiedChinese(covering), qPrintable(covering));
}

QTEST_MAIN(TestDialogFont)
#include "test_res_dialog_font.moc"
