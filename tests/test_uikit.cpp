#include "uikit/DialogBuilder.h"

#include <QtTest>

class TestUikit : public QObject
{
    Q_OBJECT
private slots:
    void dialogUnitsConvertLikeWindows();
};

void TestUikit::dialogUnitsConvertLikeWindows()
{
    // MS Shell Dlg at 8 points and 96 dpi has the base units 6 x 13;
    // 252 * 6 / 4 = 378, 7 * 13 / 8 = 11.375, 14 * 13 / 8 = 22.75.
    const QRect pixels = DialogBuilder::toPixels(QRect(252, 7, 50, 14), QSize(6, 13));
    QCOMPARE(pixels, QRect(378, 11, 75, 23));
}

QTEST_MAIN(TestUikit)
#include "test_uikit.moc"
