#pragma once

#include <QString>
#include <array>
#include <optional>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

// Reading a page's content with libqpdf as a renderer takes it: its
// operations, and the values of its objects where renderers forgive what
// is amiss.
namespace PdfContent {
// One operator and its operands; an inline image is one "BI" whose operands
// are its dictionary's keys and values.
struct Operation
{
    std::string op;
    std::vector<QPDFObjectHandle> operands;
};
using Operations = std::vector<Operation>;

// The operations of a content stream up to where it breaks, if it does:
// a renderer draws what came before the break. `what` names it in the log.
Operations parseContent(QPDFObjectHandle stream, const QString& what);

// A finite number; nothing for any other object.
std::optional<double> numberOf(QPDFObjectHandle object);
// A count from 0 to 10^9; 0 for anything else.
int intOf(QPDFObjectHandle object);
bool isTrue(QPDFObjectHandle object);
// The name, with its slash; empty for any other object.
std::string nameOf(QPDFObjectHandle object);
// The last `count` operands as numbers, as renderers take an operator with
// too many operands; none when there are too few or one is no number.
std::optional<std::vector<double>> lastNumbers(const std::vector<QPDFObjectHandle>& operands,
                                               size_t count);
std::optional<std::vector<double>> arrayOfNumbers(QPDFObjectHandle array);
std::optional<QPDFMatrix> matrixOf(QPDFObjectHandle array);
// A rectangle with its corners in order, whichever two the PDF gives.
std::optional<QPDFObjectHandle::Rectangle> rectangleOf(QPDFObjectHandle array);
// The dictionary's entry, or null when it is no dictionary.
QPDFObjectHandle entryOf(QPDFObjectHandle dictionary, const std::string& key);
// The components of a device colour space, 0 for any other.
int deviceComponents(const std::string& family);
// A device colour of 1, 3 or 4 components in RGB, each clamped to 0..1;
// CMYK taken naively.
std::array<double, 3> rgbOf(const std::vector<double>& components);
// An inline image's abbreviated names, spelled out.
std::string inlineName(const std::string& name);
} // namespace PdfContent
