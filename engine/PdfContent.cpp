/*
 * Turns a PDF content stream into a flat list of operators with their operands, and reads numbers,
 * names, arrays and colours out of the loosely typed objects they carry. parseContent hands qpdf a
 * collector that gathers operands until an operator arrives, then stores both as one operation.
 * The readers build on each other: numberOf decides what counts as a number, lastNumbers applies
 * it to a run of operands, and matrixOf and rectangleOf go through arrayOfNumbers to reach it.
 * Malformed input gives an empty optional, 0, false, an empty name or a null object, so a caller
 * has to check for these.
 */
#include "engine/PdfContent.h"

#include "engine/Logging.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace PdfContent {

namespace {
// Takes the content's objects as qpdf parses them and groups them into
// operations; the inline image's samples are not needed and are dropped.
class OperationCollector : public QPDFObjectHandle::ParserCallbacks
{
public:
    explicit OperationCollector(Operations& operations) : m_operations(operations) {}

    using ParserCallbacks::handleObject;
    void handleObject(QPDFObjectHandle object) override
    {
        if (object.isInlineImage())
            return;
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        // An inline image becomes a single operation: BI /W 8 /H 4 ID is stored as "BI" with the
        // four operands /W 8 /H 4. Clearing at BI keeps stray earlier operands out of those key
        // and value pairs.
        if (op == "BI") {
            m_operands.clear();
            m_inImage = true;
        } else if (op == "ID") {
            // Renderers draw an image cut off before its EI with the samples
            // there are, so it counts from its ID.
            if (m_inImage)
                m_operations.push_back({"BI", std::move(m_operands)});
            // An ID without a BI before it stores nothing, but its operands still have to go, or
            // they would join the next operator's.
            m_operands.clear();
            m_inImage = false;
        } else if (op == "EI") {
            m_operands.clear();
        } else {
            m_operations.push_back({op, std::move(m_operands)});
            m_operands.clear();
        }
    }
    // Operands still waiting at the end have no operator to belong to and are dropped with the
    // collector.
    void handleEOF() override {}

private:
    // Refers to the caller's list, so what was gathered before an exception is kept.
    Operations& m_operations;
    std::vector<QPDFObjectHandle> m_operands;
    bool m_inImage = false;
};

} // namespace

Operations parseContent(QPDFObjectHandle stream, const QString& what)
{
    Operations operations;
    OperationCollector collector(operations);
    try {
        QPDFObjectHandle::parseContentStream(stream, &collector);
    } catch (const std::exception& error) {
        // The error ends this stream only: the operations before it are still returned.
        qCDebug(lcEngine) << what << "breaks off after" << operations.size()
                          << "operators:" << error.what();
    }
    return operations;
}

std::optional<double> numberOf(QPDFObjectHandle object)
{
    double value = 0;
    if (!object.getValueAsNumber(value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int intOf(QPDFObjectHandle object)
{
    const std::optional<double> value = numberOf(object);
    // The upper bound keeps the conversion within int's range; a fraction is cut off, so 7.9 gives
    // 7. A result of 0 can mean absent, invalid or a real zero.
    if (!value || *value < 0 || *value > 1e9)
        return 0;
    return int(*value);
}

bool isTrue(QPDFObjectHandle object)
{
    bool value = false;
    return object.getValueAsBool(value) && value;
}

std::string nameOf(QPDFObjectHandle object)
{
    std::string name;
    return object.getValueAsName(name) ? name : std::string();
}

std::optional<std::vector<double>> lastNumbers(const std::vector<QPDFObjectHandle>& operands,
                                               size_t count)
{
    // Also keeps the unsigned subtraction below from wrapping round.
    if (operands.size() < count)
        return std::nullopt;
    std::vector<double> values;
    // Surplus leading operands are ignored: 9 1 0 0 with a count of 3 gives 1 0 0. One non-number
    // among those taken rejects them all.
    for (size_t i = operands.size() - count; i < operands.size(); ++i) {
        const std::optional<double> value = numberOf(operands[i]);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

std::optional<std::vector<double>> arrayOfNumbers(QPDFObjectHandle array)
{
    if (!array.isArray())
        return std::nullopt;
    std::vector<QPDFObjectHandle> items = array.getArrayAsVector();
    // An empty array gives an empty list, not a missing one.
    return lastNumbers(items, items.size());
}

std::optional<QPDFMatrix> matrixOf(QPDFObjectHandle array)
{
    const std::optional<std::vector<double>> m = arrayOfNumbers(array);
    if (!m || m->size() != 6)
        return std::nullopt;
    return QPDFMatrix((*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]);
}

std::optional<QPDFObjectHandle::Rectangle> rectangleOf(QPDFObjectHandle array)
{
    const std::optional<std::vector<double>> r = arrayOfNumbers(array);
    if (!r || r->size() != 4)
        return std::nullopt;
    // The corners may come in either order: [612 792 0 0] becomes 0 0 612 792.
    return QPDFObjectHandle::Rectangle(std::min((*r)[0], (*r)[2]), std::min((*r)[1], (*r)[3]),
                                       std::max((*r)[0], (*r)[2]), std::max((*r)[1], (*r)[3]));
}

QPDFObjectHandle entryOf(QPDFObjectHandle dictionary, const std::string& key)
{
    // A stream is not a dictionary to qpdf, so its own dictionary has to be passed to find an
    // entry.
    return dictionary.isDictionary() ? dictionary.getKey(key) : QPDFObjectHandle::newNull();
}

int deviceComponents(const std::string& family)
{
    if (family == "/DeviceGray")
        return 1;
    if (family == "/DeviceRGB")
        return 3;
    if (family == "/DeviceCMYK")
        return 4;
    // 0 stands for a family that is not a device one.
    return 0;
}

std::array<double, 3> rgbOf(const std::vector<double>& components)
{
    const auto unit = [](double value) { return std::clamp(value, 0.0, 1.0); };
    switch (components.size()) {
    case 1:
        return {unit(components[0]), unit(components[0]), unit(components[0])};
    case 3:
        return {unit(components[0]), unit(components[1]), unit(components[2])};
    default:
        break;
    }
    // Any size but 1 or 3 ends up here, so four components must be present. CMYK 0.2 0 0 0.5
    // leaves black at 0.5 and gives RGB 0.4 0.5 0.5.
    const double black = 1 - unit(components[3]);
    return {(1 - unit(components[0])) * black, (1 - unit(components[1])) * black,
            (1 - unit(components[2])) * black};
}

std::string inlineName(const std::string& name)
{
    // Keys and colour space values share one table; a name not in it, such as one already in full,
    // comes back unchanged.
    static const std::map<std::string, std::string> full{
        {"/W", "/Width"},       {"/H", "/Height"},        {"/BPC", "/BitsPerComponent"},
        {"/IM", "/ImageMask"},  {"/CS", "/ColorSpace"},   {"/G", "/DeviceGray"},
        {"/RGB", "/DeviceRGB"}, {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"},
        {"/D", "/Decode"},
    };
    const auto found = full.find(name);
    return found == full.end() ? name : found->second;
}

} // namespace PdfContent
