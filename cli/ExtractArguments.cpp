/*
 * Turns the words after `extract` into a filled-in ExtractArguments, or into a help or error state
 * that the caller must check before using the rest. parse walks the words once from left to right,
 * adding plain words to the inputs and passing option values to parseNumber, parsePages or
 * OutputTypes. The first bad word ends the walk with its message in `error`. Whether an input and
 * an output folder were given is checked after the walk, so options and inputs may be mixed.
 */
#include "cli/ExtractArguments.h"

#include <QRegularExpression>

namespace {
// toInt fails for text that is no number and for one too large for an int, so both are refused
// along with numbers out of range. `value` is written on success alone, which keeps the caller's
// default after a refusal.
bool parseNumber(const QString& text, int low, int high, int* value)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < low || number > high)
        return false;
    *value = number;
    return true;
}

// Takes `all` or two page numbers joined by a hyphen, and leaves `options` untouched when it
// returns false. The last page is parsed with the first as its lower bound, so 5-3 is refused
// while 5-5 is a range of one page.
bool parsePages(const QString& text, ExtractionOptions* options)
{
    if (text == QLatin1String("all")) {
        options->pages = ExtractionOptions::Pages::All;
        return true;
    }
    static const QRegularExpression range(QStringLiteral("^(\\d+)-(\\d+)$"));
    const QRegularExpressionMatch match = range.match(text);
    int first = 0;
    int last = 0;
    if (!match.hasMatch() ||
        !parseNumber(match.captured(1), 1, ExtractionOptions::kMaxPage, &first) ||
        !parseNumber(match.captured(2), first, ExtractionOptions::kMaxPage, &last))
        return false;
    // A range equal to the default constants is stored as FirstThree, and firstPage and lastPage
    // stay as they were, so `pages` has to be looked at before them.
    if (first == ExtractionOptions::kDefaultFirstPage &&
        last == ExtractionOptions::kDefaultLastPage) {
        options->pages = ExtractionOptions::Pages::FirstThree;
        return true;
    }
    options->pages = ExtractionOptions::Pages::Range;
    options->firstPage = first;
    options->lastPage = last;
    return true;
}

} // namespace

// The text is not derived from the parser: an option changed in parse has to be changed here by
// hand as well.
QString ExtractArguments::usage(const QString& program)
{
    return QString::fromUtf8(
               "用法：%1 extract [选项] PDF|文件夹... -o 文件夹\n"
               "提取 PDF 中的图片，每个 PDF 放到输出文件夹中以它命名的子文件夹里。\n"
               "不需要显示器，不读写设置。\n"
               "\n"
               "选项：\n"
               "  -o, --output 文件夹     输出文件夹（必需；不存在时新建）\n"
               "  --type 类型             jpg、tiff、bmp、wbmp、pgm、ppm、png（默认）或 pbm\n"
               "                          （pbm：保留 pdfimages 写出的文件）\n"
               "  --pages 页              all、N-M（默认 1-3）\n"
               "  --keep-jpeg             JPEG 图片保持原样（类型为 jpg 时）\n"
               "  --jpeg-quality N        JPEG 质量 1-100\n"
               "  --page-names            文件名包含页码\n"
               "  --skip-repeated         跳过重复的图片\n"
               "  --as-on-page            按页面上的样子保存（蒙版、方向、分辨率、颜色配置文件）\n"
               "  --skip-smaller N        跳过小于 N 像素的图片\n"
               "  --password-file 文件    加密 PDF 的密码，在文件的第一行\n"
               "  --jobs N                同时提取的 PDF 数（默认：处理器核心数）\n"
               "  --recursive             文件夹中的子文件夹也搜索\n"
               "  --skip-done             已完成的 PDF（子文件夹中有完成标记）不再提取\n"
               "  --json                  每个 PDF 在标准输出写一行 JSON\n"
               "  --quiet                 不显示进度\n"
               "  -h, --help              显示本帮助\n"
               "\n"
               "退出码：0 全部完成，1 有 PDF 失败，2 用法错误。\n")
        .arg(program);
}

ExtractArguments ExtractArguments::parse(const QStringList& arguments)
{
    ExtractArguments parsed;
    const auto fail = [&parsed](const QString& why) {
        parsed.parsed = Parsed::Error;
        parsed.error = why;
        return parsed;
    };
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        // A lone hyphen counts as an input, and after `--` so does a word such as `-a.pdf`, which
        // would otherwise be read as an option.
        if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-")) {
            parsed.inputs.append(word);
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Options with a value take it as the next word or after '='.
        QString name = word;
        std::optional<QString> attached;
        // The split is at the first '=', so `--output=a=b` gives the name `--output` and the value
        // `a=b`. An empty value still counts as attached, so `--output=` is refused below instead
        // of taking the next word.
        if (const qsizetype equals = word.indexOf(QLatin1Char('=')); equals > 0) {
            name = word.left(equals);
            attached = word.mid(equals + 1);
        }
        // Without an attached value this moves the loop's own `i` on, so that the value is not
        // read again as an input. The next word is taken whatever it starts with; false means
        // there was none.
        const auto value = [&](QString* out) {
            if (attached) {
                *out = *attached;
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            *out = arguments[++i];
            return true;
        };
        QString text;
        const auto needsValue = [&] { return QString::fromUtf8("%1 需要一个值").arg(name); };
        if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
            // Words after the help option are not looked at, and a missing input or output folder
            // is then no error.
            parsed.parsed = Parsed::Help;
            return parsed;
        } else if (name == QLatin1String("-o") || name == QLatin1String("--output")) {
            if (!value(&parsed.outputFolder) || parsed.outputFolder.isEmpty())
                return fail(needsValue());
        } else if (name == QLatin1String("--type")) {
            if (!value(&text))
                return fail(needsValue());
            const std::optional<OutputType> type = OutputTypes::fromName(text);
            if (!type)
                return fail(QString::fromUtf8("没有这种类型：%1").arg(text));
            parsed.type = *type;
        } else if (name == QLatin1String("--pages")) {
            if (!value(&text))
                return fail(needsValue());
            if (!parsePages(text, &parsed.options))
                return fail(QString::fromUtf8("页的范围不对：%1（all 或 N-M）").arg(text));
        } else if (name == QLatin1String("--jpeg-quality")) {
            if (!value(&text))
                return fail(needsValue());
            if (!parseNumber(text, ExtractionOptions::kMinQuality, ExtractionOptions::kMaxQuality,
                             &parsed.options.jpegQuality))
                return fail(QString::fromUtf8("JPEG 质量应为 1 到 100：%1").arg(text));
        } else if (name == QLatin1String("--skip-smaller")) {
            if (!value(&text))
                return fail(needsValue());
            if (!parseNumber(text, 1, ExtractionOptions::kMaxSmallSize, &parsed.options.smallSize))
                return fail(QString::fromUtf8("像素数应为 1 到 %1：%2")
                                .arg(ExtractionOptions::kMaxSmallSize)
                                .arg(text));
            parsed.options.skipSmall = true;
        } else if (name == QLatin1String("--password-file")) {
            if (!value(&parsed.passwordFile) || parsed.passwordFile.isEmpty())
                return fail(needsValue());
        } else if (name == QLatin1String("--jobs")) {
            if (!value(&text))
                return fail(needsValue());
            // Zero is out of range here, which keeps the default of 0 free to mean that no number
            // was given.
            if (!parseNumber(text, 1, 1024, &parsed.jobs))
                return fail(QString::fromUtf8("--jobs 应为 1 到 1024：%1").arg(text));
        } else if (attached) {
            // The options with a value were matched above, so what arrives here with '=' is a flag
            // or an unknown name, such as `--json=1`. Placed after the flags, this test would let
            // them drop the value silently.
            return fail(QString::fromUtf8("%1 不带值").arg(name));
        } else if (name == QLatin1String("--keep-jpeg")) {
            parsed.options.keepJpeg = true;
        } else if (name == QLatin1String("--page-names")) {
            parsed.options.pageNames = true;
        } else if (name == QLatin1String("--as-on-page")) {
            parsed.options.asOnPage = true;
        } else if (name == QLatin1String("--skip-repeated")) {
            parsed.options.skipDuplicates = true;
        } else if (name == QLatin1String("--recursive")) {
            parsed.recursive = true;
        } else if (name == QLatin1String("--skip-done")) {
            parsed.skipDone = true;
        } else if (name == QLatin1String("--json")) {
            parsed.json = true;
        } else if (name == QLatin1String("--quiet")) {
            parsed.quiet = true;
        } else {
            return fail(QString::fromUtf8("没有这个选项：%1").arg(word));
        }
    }
    if (parsed.inputs.isEmpty())
        return fail(QString::fromUtf8("没有给出 PDF 或文件夹"));
    if (parsed.outputFolder.isEmpty())
        return fail(QString::fromUtf8("没有给出输出文件夹（-o 文件夹）"));
    return parsed;
}
