/*
 * Checks one ExtractionOptions value through the stages it passes: built from a dialog or from
 * defaults, written to an ini file, read back, and turned into tool arguments or an end message.
 * The table rows carry small functions instead of finished values: one kind edits a default
 * options object, the other works an open dialog, and changed() turns the first kind into the
 * value to compare with. A restart is imitated by closing one QSettings and opening another on the
 * same path. Tests that go through editStored queue what to do in the dialog on a PromptScript
 * before the call, because the call returns only when the dialog is closed.
 */
#include "engine/ExtractionOptions.h"
#include "extraction/EndNotice.h"
#include "extraction/ExtractionCommand.h"
#include "extraction/ExtractionOptionsDialog.h"
#include "res/ResourceIds.h"
#include "settings/Settings.h"
#include "support/ExtractionFixture.h"
#include "support/PromptScript.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

// The extraction's options: the tool's arguments they make, how they are
// kept in the settings, the texts that name the pages, and the dialog that
// edits them, driven as a user would.
class TestExtractionOptions : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data to fill the table for the slot of the same name, then
    // runs that slot once for each row.
    void toolArguments_data();
    void toolArguments();
    void keptAcrossARestart_data();
    void keptAcrossARestart();
    void nothingStoredGivesTheDefaults();
    void storedValuesBroughtIntoRange();
    void endMessageNamesThePages_data();
    void endMessageNamesThePages();
    void dialogOpensOnTheDefaults();
    void dialogChoiceSurvivesARestart_data();
    void dialogChoiceSurvivesARestart();
    void dialogCancelKeepsWhatWasStored();
    void lastPageNeverBeforeTheFirst();

private:
    // One directory serves the whole class, so each test or row needs a file name of its own. A
    // shared name would let options stored by one case show up in another.
    QTemporaryDir m_dir;
};

namespace {
using Pages = ExtractionOptions::Pages;
using Change = std::function<void(ExtractionOptions&)>;
using Action = std::function<void(ExtractionOptionsDialog&)>;

// Starts from default options, so a row names just the fields that differ and follows the defaults
// for the rest.
ExtractionOptions changed(const Change& change)
{
    ExtractionOptions options;
    change(options);
    return options;
}

// Gives null when the control is of another widget type than asked for, so a wrong id shows up at
// the caller.
template <typename Widget> Widget* control(ExtractionOptionsDialog& dialog, int id)
{
    return qobject_cast<Widget*>(dialog.control(id));
}

// A failed QVERIFY in a helper marks the test as failed but returns from the helper alone; the
// calling test goes on.
void click(ExtractionOptionsDialog& dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dialog.control(id));
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    // The point is 4 pixels from the left edge at half height, on the indicator. A check box or
    // radio button reacts only on its indicator and text, so a click in the middle of a wide one
    // could miss.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

// Types a number into a spin box as a user would: select all, type, Tab.
void type(ExtractionOptionsDialog& dialog, int id, int value)
{
    auto* spin = control<QSpinBox>(dialog, id);
    QVERIFY(spin);
    QVERIFY(spin->isEnabled());
    spin->setFocus();
    // Without the selection the digits would join the text already there, for instance a 4 typed
    // beside a 1.
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Tab);
    // Shows that the number was taken as typed, neither clamped to the box's range nor changed
    // when the edit ended.
    QCOMPARE(spin->value(), value);
}

void pressOk(ExtractionOptionsDialog& dialog)
{
    control<QPushButton>(dialog, ids::IDOK)->click();
}
} // namespace

// Lets QVariant carry the two function types, which addColumn and QFETCH depend on. The macro has
// to stand outside any namespace and before the first use in a table.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Action)

void TestExtractionOptions::toolArguments_data()
{
    // The last column holds just the arguments ahead of the two paths; toolArguments() appends
    // those itself.
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<QStringList>("options");

    // Rows wrap this in Change(...) because a table cell must have exactly the column's type, and
    // a bare lambda has a type of its own.
    const auto none = [](ExtractionOptions&) {};
    QTest::newRow("defaults, png")
        << Change(none) << int(OutputType::Png) << false << QStringList{"-f", "1", "-l", "3"};
    QTest::newRow("defaults, jpg")
        << Change(none) << int(OutputType::Jpg) << false << QStringList{"-f", "1", "-l", "3"};
    // All pages means a first page and no -l, which leaves the end open.
    QTest::newRow("all pages") << Change([](ExtractionOptions& o) { o.pages = Pages::All; })
                               << int(OutputType::Png) << false << QStringList{"-f", "1"};
    QTest::newRow("pages 4 to 6") << Change([](ExtractionOptions& o) {
        o.pages = Pages::Range;
        o.firstPage = 4;
        o.lastPage = 6;
    }) << int(OutputType::Png) << false
                                  << QStringList{"-f", "4", "-l", "6"};
    // The numbers of a range count only when the range is chosen.
    QTest::newRow("range kept, first three chosen") << Change([](ExtractionOptions& o) {
        o.firstPage = 4;
        o.lastPage = 6;
    }) << int(OutputType::Png) << false << QStringList{"-f", "1", "-l", "3"};
    // A last page below the first is raised to it: 7 and 2 give -f 7 -l 7, a single page, not a
    // swapped range of 2 to 7.
    QTest::newRow("last before first") << Change([](ExtractionOptions& o) {
        o.pages = Pages::Range;
        o.firstPage = 7;
        o.lastPage = 2;
    }) << int(OutputType::Png) << false << QStringList{"-f", "7", "-l", "7"};
    QTest::newRow("keep JPEG, jpg")
        << Change([](ExtractionOptions& o) { o.keepJpeg = true; }) << int(OutputType::Jpg) << false
        << QStringList{"-f", "1", "-l", "3", "-j"};
    // Only a jpg run can keep JPEG files as they are.
    QTest::newRow("keep JPEG, png")
        << Change([](ExtractionOptions& o) { o.keepJpeg = true; }) << int(OutputType::Png) << false
        << QStringList{"-f", "1", "-l", "3"};
    QTest::newRow("page names") << Change([](ExtractionOptions& o) { o.pageNames = true; })
                                << int(OutputType::Bmp) << false
                                << QStringList{"-f", "1", "-l", "3", "-p"};
    // Run as jpg, so that an argument added for the quality in jpg runs alone would show here too.
    QTest::newRow("skips, quality and the page's look add nothing")
        << Change([](ExtractionOptions& o) {
               o.skipDuplicates = true;
               o.skipSmall = true;
               o.jpegQuality = 90;
               o.asOnPage = true;
           })
        << int(OutputType::Jpg) << false << QStringList{"-f", "1", "-l", "3"};
    // The whole list is compared, so the order counts as well: -f, -l, -j, then -p.
    QTest::newRow("everything, with a password") << Change([](ExtractionOptions& o) {
        o.pages = Pages::Range;
        o.firstPage = 2;
        o.lastPage = 9;
        o.keepJpeg = true;
        o.pageNames = true;
        // The password opens the PDF for the tool and is none of its arguments.
    }) << int(OutputType::Jpg) << true << QStringList{"-f", "2", "-l", "9", "-j", "-p"};
}

void TestExtractionOptions::toolArguments()
{
    QFETCH(Change, change);
    QFETCH(int, type);
    QFETCH(bool, withPassword);
    QFETCH(QStringList, options);

    // A name that looks like an option stays one argument, after the options.
    const QString pdf = QStringLiteral("/tmp/a folder/-j \"x\".pdf");
    // Spaces, a semicolon and a tilde must come through unchanged, since the arguments are a list
    // and not a command line to be split or expanded.
    const QString folder = QStringLiteral("/tmp/out; rm -rf ~");
    // The password itself looks like an option, so if it slipped into the list the exact
    // comparison would fail.
    const std::optional<QString> password =
        withPassword ? std::optional<QString>(QStringLiteral("-p secret")) : std::nullopt;
    const QStringList arguments = fixtures::ExtractionFixture::toolArguments(
        pdf, folder, password, changed(change), static_cast<OutputType>(type));
    // The second path is the chosen folder with the image root "pdf" added, the prefix of the
    // tool's file names such as pdf-000.ppm.
    const QStringList paths{pdf, QStringLiteral("/tmp/out; rm -rf ~/pdf")};
    QCOMPARE(arguments, options + paths);
}

void TestExtractionOptions::keptAcrossARestart_data()
{
    // Each row must differ from the defaults, which the test checks. Qualities 1 and 100 are the
    // two ends of the accepted range.
    QTest::addColumn<Change>("change");
    QTest::newRow("all pages") << Change([](ExtractionOptions& o) { o.pages = Pages::All; });
    QTest::newRow("pages 4 to 6") << Change([](ExtractionOptions& o) {
        o.pages = Pages::Range;
        o.firstPage = 4;
        o.lastPage = 6;
    });
    QTest::newRow("keep JPEG") << Change([](ExtractionOptions& o) { o.keepJpeg = true; });
    QTest::newRow("quality 1") << Change([](ExtractionOptions& o) { o.jpegQuality = 1; });
    QTest::newRow("quality 100") << Change([](ExtractionOptions& o) { o.jpegQuality = 100; });
    QTest::newRow("page names") << Change([](ExtractionOptions& o) { o.pageNames = true; });
    QTest::newRow("skip duplicates")
        << Change([](ExtractionOptions& o) { o.skipDuplicates = true; });
    QTest::newRow("skip small, 40") << Change([](ExtractionOptions& o) {
        o.skipSmall = true;
        o.smallSize = 40;
    });
    QTest::newRow("as on the page") << Change([](ExtractionOptions& o) { o.asOnPage = true; });
}

void TestExtractionOptions::keptAcrossARestart()
{
    QFETCH(Change, change);
    const ExtractionOptions options = changed(change);
    // A row equal to the defaults would pass even if nothing had been stored.
    QVERIFY(options != ExtractionOptions());
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".conf");
    {
        // The block matters: leaving it destroys this QSettings, which writes its pending changes
        // to the file before the next one opens it.
        QSettings settings(path, QSettings::IniFormat);
        Settings(settings).setExtractionOptions(options);
    }
    QSettings again(path, QSettings::IniFormat);
    QVERIFY(Settings(again).extractionOptions() == options);
}

void TestExtractionOptions::nothingStoredGivesTheDefaults()
{
    // Nothing is written to this file, so every key is absent when the options are read.
    QSettings settings(m_dir.filePath("empty.conf"), QSettings::IniFormat);
    const ExtractionOptions options = Settings(settings).extractionOptions();
    QVERIFY(options == ExtractionOptions());
    // The values are spelled out as well, because the comparison with a default object would still
    // hold if a default were changed by accident.
    QCOMPARE(options.pages, Pages::FirstThree);
    QCOMPARE(options.jpegQuality, 0);
    QCOMPARE(options.smallSize, 16);
    QVERIFY(!options.keepJpeg && !options.pageNames && !options.skipDuplicates &&
            !options.skipSmall && !options.asOnPage);
}

void TestExtractionOptions::storedValuesBroughtIntoRange()
{
    QSettings settings(m_dir.filePath("odd.conf"), QSettings::IniFormat);
    // Written through the raw keys, past setExtractionOptions, as a file edited by hand might hold
    // them.
    settings.setValue(Settings::Keys::kPages, "range");
    settings.setValue(Settings::Keys::kFirstPage, -5);
    settings.setValue(Settings::Keys::kLastPage, "many");
    settings.setValue(Settings::Keys::kJpegQuality, 500);
    settings.setValue(Settings::Keys::kSmallSize, 0);
    ExtractionOptions options = Settings(settings).extractionOptions();
    // Numbers out of range go to the nearest end: -5 becomes 1, 500 becomes 100 and a size of 0
    // becomes 1. Text that is no number, "many", gives 3 for the last page.
    QCOMPARE(options.firstPage, 1);
    QCOMPARE(options.lastPage, 3);
    QCOMPARE(options.jpegQuality, 100);
    QCOMPARE(options.smallSize, 1);

    // An unknown word for the pages falls back to the first three. A quality of -3 becomes 1, the
    // lowest real quality, and not 0, which stands for the default.
    settings.setValue(Settings::Keys::kPages, "every other");
    settings.setValue(Settings::Keys::kJpegQuality, -3);
    options = Settings(settings).extractionOptions();
    QCOMPARE(options.pages, Pages::FirstThree);
    QCOMPARE(options.jpegQuality, 1);
}

void TestExtractionOptions::endMessageNamesThePages_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("text");
    const auto none = [](ExtractionOptions&) {};
    const auto range = [](ExtractionOptions& o) {
        o.pages = Pages::Range;
        o.firstPage = 4;
        o.lastPage = 6;
    };
    QTest::newRow("defaults, found")
        << Change(none) << true << QString::fromUtf8("图片提取完成。\n已搜索第 1 至 3 页。");
    QTest::newRow("defaults, none")
        << Change(none) << false
        << QString::fromUtf8("图片提取完成。\n第 1 至 3 页中没有找到图片。");
    QTest::newRow("all, found") << Change([](ExtractionOptions& o) { o.pages = Pages::All; })
                                << true << QString::fromUtf8("图片提取完成。\n已搜索全部页。");
    QTest::newRow("all, none") << Change([](ExtractionOptions& o) { o.pages = Pages::All; })
                               << false
                               << QString::fromUtf8("图片提取完成。\n全部页中没有找到图片。");
    QTest::newRow("4 to 6, none") << Change(range) << false
                                  << QString::fromUtf8(
                                         "图片提取完成。\n第 4 至 6 页中没有找到图片。");
}

void TestExtractionOptions::endMessageNamesThePages()
{
    QFETCH(Change, change);
    QFETCH(bool, found);
    QFETCH(QString, text);
    ExtractionOutcome outcome;
    // The tool is given a normal exit with code 0 in every row, so the choice between the two
    // texts rests on whether it wrote any file.
    outcome.tool.process.kind = ChildProcess::Outcome::Exited;
    outcome.tool.process.exitCode = 0;
    if (found)
        outcome.tool.written = QStringList{"pdf-000.ppm"};
    const ExtractionOptions options = changed(change);
    const EndNotice::Notice notice = EndNotice::of(outcome, OutputType::Png, options);
    QCOMPARE(notice.text, text);
    // Finding no pictures is a normal end, so that notice carries no icon either.
    QCOMPARE(notice.icon, ModalPrompts::Icon::None);
    // The sentence about finding nothing can also be had on its own, and it must match the end of
    // the full message.
    if (!found)
        QVERIFY(text.endsWith(EndNotice::noImagesText(options)));
}

void TestExtractionOptions::dialogOpensOnTheDefaults()
{
    ExtractionOptionsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("提取选项"));
    QVERIFY(control<QRadioButton>(dialog, ids::IDC_PAGES_FIRST_THREE)->isChecked());
    QCOMPARE(control<QRadioButton>(dialog, ids::IDC_PAGES_FIRST_THREE)->text(),
             QString::fromUtf8("第 1 至 3 页"));
    QCOMPARE(control<QRadioButton>(dialog, ids::IDC_PAGES_ALL)->text(),
             QString::fromUtf8("全部页"));
    // The range's numbers and the size wait for their choice.
    QVERIFY(!control<QSpinBox>(dialog, ids::IDC_FIRST_PAGE)->isEnabled());
    QVERIFY(!control<QSpinBox>(dialog, ids::IDC_LAST_PAGE)->isEnabled());
    QVERIFY(!control<QSpinBox>(dialog, ids::IDC_SMALL_SIZE)->isEnabled());
    QCOMPARE(control<QSpinBox>(dialog, ids::IDC_SMALL_SIZE)->value(), 16);
    // A stored quality of 0 is shown as a word instead of a number.
    QCOMPARE(control<QSpinBox>(dialog, ids::IDC_JPEG_QUALITY)->text(), QString::fromUtf8("默认"));
    QCOMPARE(control<QCheckBox>(dialog, ids::IDC_KEEP_JPEG)->text(),
             QString::fromUtf8("JPEG 图片保持原样（不重新压缩）"));
    QCOMPARE(control<QCheckBox>(dialog, ids::IDC_AS_ON_PAGE)->text(),
             QString::fromUtf8("按页面上的样子保存"));
    QVERIFY(!control<QCheckBox>(dialog, ids::IDC_AS_ON_PAGE)->toolTip().isEmpty());
    for (const int id : {ids::IDC_KEEP_JPEG, ids::IDC_PAGE_NAMES, ids::IDC_SKIP_DUPLICATES,
                         ids::IDC_SKIP_SMALL, ids::IDC_AS_ON_PAGE})
        QVERIFY(!control<QCheckBox>(dialog, id)->isChecked());
    // Reading the untouched controls back must give the defaults, so opening the dialog and
    // pressing OK changes nothing.
    QVERIFY(dialog.options() == ExtractionOptions());
    // Every text shows whole at the dialog's font.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    for (QLabel* label : dialog.findChildren<QLabel*>())
        QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
}

void TestExtractionOptions::dialogChoiceSurvivesARestart_data()
{
    // The expected options are set field by field, apart from the dialog, so a control wired to
    // the wrong field makes the row fail.
    QTest::addColumn<Action>("act");
    QTest::addColumn<Change>("expected");
    QTest::newRow("all pages") << Action([](ExtractionOptionsDialog& d) {
        click(d, ids::IDC_PAGES_ALL);
    }) << Change([](ExtractionOptions& o) { o.pages = Pages::All; });
    QTest::newRow("pages 4 to 6") << Action([](ExtractionOptionsDialog& d) {
        // The range has to be chosen first, as its two boxes are disabled until then and type()
        // insists on an enabled one. The last page goes to 6 before the first goes to 4, so the
        // two never cross and neither box moves the other.
        click(d, ids::IDC_PAGES_RANGE);
        type(d, ids::IDC_LAST_PAGE, 6);
        type(d, ids::IDC_FIRST_PAGE, 4);
    }) << Change([](ExtractionOptions& o) {
        o.pages = Pages::Range;
        o.firstPage = 4;
        o.lastPage = 6;
    });
    QTest::newRow("keep JPEG") << Action([](ExtractionOptionsDialog& d) {
        click(d, ids::IDC_KEEP_JPEG);
    }) << Change([](ExtractionOptions& o) { o.keepJpeg = true; });
    QTest::newRow("quality 92") << Action([](ExtractionOptionsDialog& d) {
        type(d, ids::IDC_JPEG_QUALITY, 92);
    }) << Change([](ExtractionOptions& o) { o.jpegQuality = 92; });
    QTest::newRow("page names") << Action([](ExtractionOptionsDialog& d) {
        click(d, ids::IDC_PAGE_NAMES);
    }) << Change([](ExtractionOptions& o) { o.pageNames = true; });
    QTest::newRow("skip duplicates")
        << Action([](ExtractionOptionsDialog& d) { click(d, ids::IDC_SKIP_DUPLICATES); })
        << Change([](ExtractionOptions& o) { o.skipDuplicates = true; });
    QTest::newRow("skip small, 24") << Action([](ExtractionOptionsDialog& d) {
        // The size box is enabled by this tick, so the click must come before the typing.
        click(d, ids::IDC_SKIP_SMALL);
        type(d, ids::IDC_SMALL_SIZE, 24);
    }) << Change([](ExtractionOptions& o) {
        o.skipSmall = true;
        o.smallSize = 24;
    });
    QTest::newRow("as on the page")
        << Action([](ExtractionOptionsDialog& d) { click(d, ids::IDC_AS_ON_PAGE); })
        << Change([](ExtractionOptions& o) { o.asOnPage = true; });
}

void TestExtractionOptions::dialogChoiceSurvivesARestart()
{
    QFETCH(Action, act);
    QFETCH(Change, expected);
    const QString path =
        m_dir.filePath(QStringLiteral("dialog-%1.conf").arg(QTest::currentDataTag()));
    {
        fixtures::PromptScript script;
        // Queued now and run once editStored has its dialog open. The cast to a reference throws
        // if some other dialog appears.
        script.dialogActions.push_back([act](QDialog& dialog) {
            auto& options = dynamic_cast<ExtractionOptionsDialog&>(dialog);
            act(options);
            pressOk(options);
        });
        QSettings settings(path, QSettings::IniFormat);
        Settings kept(settings);
        QCOMPARE(ExtractionOptionsDialog::editStored(nullptr, kept), int(QDialog::Accepted));
        // Proves that the queued action met a dialog.
        QCOMPARE(script.dialogsRun, 1);
    }
    // As after a restart: new settings read from the file, a new dialog.
    QSettings settings(path, QSettings::IniFormat);
    Settings kept(settings);
    QVERIFY(kept.extractionOptions() == changed(expected));
    fixtures::PromptScript script;
    // Starts as the defaults, which no row expects, so the last check also fails if the second
    // action never runs.
    ExtractionOptions shown;
    script.dialogActions.push_back([&shown](QDialog& dialog) {
        shown = dynamic_cast<ExtractionOptionsDialog&>(dialog).options();
        // Rejecting leaves the stored options alone; this second dialog is opened just to see what
        // it shows.
        dialog.reject();
    });
    QCOMPARE(ExtractionOptionsDialog::editStored(nullptr, kept), int(QDialog::Rejected));
    QVERIFY(shown == changed(expected));
}

void TestExtractionOptions::dialogCancelKeepsWhatWasStored()
{
    const QString path = m_dir.filePath("cancel.conf");
    ExtractionOptions stored;
    // Something other than a default is stored, so keeping it can be told from falling back to the
    // defaults.
    stored.skipDuplicates = true;
    {
        QSettings settings(path, QSettings::IniFormat);
        Settings(settings).setExtractionOptions(stored);
    }
    fixtures::PromptScript script;
    script.dialogActions.push_back([](QDialog& dialog) {
        auto& options = dynamic_cast<ExtractionOptionsDialog&>(dialog);
        // Both clicks move away from what is stored, the second by unticking the box that came up
        // ticked.
        click(options, ids::IDC_PAGES_ALL);
        click(options, ids::IDC_SKIP_DUPLICATES);
        control<QPushButton>(options, ids::IDCANCEL)->click();
    });
    QSettings settings(path, QSettings::IniFormat);
    Settings kept(settings);
    QCOMPARE(ExtractionOptionsDialog::editStored(nullptr, kept), int(QDialog::Rejected));
    // QSettings objects on one path share their changes within a process, so a stray write through
    // the first would be seen here even before it reached the file.
    QSettings again(path, QSettings::IniFormat);
    QVERIFY(Settings(again).extractionOptions() == stored);
}

void TestExtractionOptions::lastPageNeverBeforeTheFirst()
{
    ExtractionOptionsDialog dialog;
    // No editStored call shows the dialog here, and the boxes must be visible to take the focus
    // that type() gives them.
    dialog.show();
    click(dialog, ids::IDC_PAGES_RANGE);
    type(dialog, ids::IDC_FIRST_PAGE, 8);
    // The box edited last wins and the other follows: a first page of 8 lifts the last page to 8,
    // then a last page of 5 pulls the first down to 5.
    QCOMPARE(control<QSpinBox>(dialog, ids::IDC_LAST_PAGE)->value(), 8);
    type(dialog, ids::IDC_LAST_PAGE, 5);
    QCOMPARE(control<QSpinBox>(dialog, ids::IDC_FIRST_PAGE)->value(), 5);
    const ExtractionOptions options = dialog.options();
    QCOMPARE(options.firstPage, 5);
    QCOMPARE(options.lastPage, 5);
}

// This main creates a QApplication, which the widgets need; the guiless variant would not do.
QTEST_MAIN(TestExtractionOptions)
#include "test_extraction_options.moc"
