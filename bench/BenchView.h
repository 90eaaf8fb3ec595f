#pragma once

#include "BenchSupport.h"
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "support/WidgetProbes.h"

#include <QSize>
#include <QString>
#include <memory>

namespace bench {

// A window's size, far smaller than the 6000 x 4000 pictures the view
// benchmarks show, so that the view scrolls and paints only a part.
inline constexpr QSize kViewSize(800, 600);

// A document on a folder at one image index and its view, shown at
// kViewSize, with its initial update done and its first paints let
// through, so that what a benchmark times next is only its own step.
struct ShownView
{
    ShownView(const QString& folder, int index);

    COrvaneDoc document;
    // Outlives the view, whose viewport it filters.
    fixtures::EventCounter counter;
    std::unique_ptr<COrvaneView> view;
};

} // namespace bench
