#include "res/StringTable.h"

#include <algorithm>
#include <iterator>

namespace {
struct StringEntry
{
    int id;
    const char* text;
};

// Sorted by id.
constexpr StringEntry kStrings[] = {
    {100, "OLE 初始化失败。请确保 OLE 库是正确的版本。"},
    {128, "Orvane\n\nOrvane\n\n\nOrvane.Document\nOrvane.Document"},
    {32774, "从Pdf文件提取图片"},
    {32782, "下一pdf图片"},
    {32785, "上一pdf图片"},
    {57344, "Orvane - pdf 图片分离软件"},
    {57345, "就绪"},
    {57600, "创建新文档\n新建"},
    {57601, "打开现有文档\n打开"},
    {57603, "保存活动文档\n保存"},
    {57634, "复制选定内容并将其放到剪贴板上\n复制"},
    {57635, "剪切选定内容并将其放到剪贴板上\n剪切"},
    {57637, "插入剪贴板内容\n粘贴"},
    {57643, "撤消上一操作\n撤消"},
    {57664, "显示程序信息、版本号和版权\n关于"},
    {57665, "退出应用程序；提示保存文档\n退出"},
    {57680, "切换到下一个窗格\n下一窗格"},
    {57681, "切换回上一个窗格\n上一窗格"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    // The framework's own texts, which stay in English.
    {61440, "Open"},
    {61441, "Save As"},
    {61442, "All Files (*.*)"},
    {61443, "Untitled"},
    {61444, "Failed to create empty document."},
    {61445, "Failed to open document."},
    {61446, "Failed to save document."},
    {61447, "Command failed."},
    {61448, "Out of memory."},
};

const StringEntry* find(int id)
{
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const StringEntry& e, int key) { return e.id < key; });
    return it != std::end(kStrings) && it->id == id ? it : nullptr;
}
} // namespace

QString StringTable::load(int id)
{
    const StringEntry* entry = find(id);
    return entry ? QString::fromUtf8(entry->text) : QString();
}

QString StringTable::statusText(int id)
{
    return load(id).section(QLatin1Char('\n'), 0, 0);
}

QString StringTable::tooltipText(int id)
{
    const QString text = load(id);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    return newline < 0 ? QString() : text.mid(newline + 1);
}
