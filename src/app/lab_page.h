#pragma once
// The balance lab's page: bar charts drawn with the engine's own software renderer onto an off-screen
// surface and saved as PNG pictures, and the HTML page that shows them with the lab's tables.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/lab.h"
#include "engine/core/result.h"

namespace ff {

/// Picture size of a chart, pixels.
inline constexpr int LAB_CHART_WIDTH = 960;
inline constexpr int LAB_CHART_HEIGHT = 440;

struct ChartBar {
  std::string label;
  /// Stacked from the bottom, one value per part of the chart.
  std::vector<double> parts;
  /// A range drawn as a whisker over the bar (low, high), when set.
  std::optional<std::pair<double, double>> range;
  /// Drawn in the warning colour (a value past a limit).
  bool warn = false;
};

struct ChartSpec {
  std::string title;
  std::string xLabel;
  std::string yLabel;
  /// The legend: a name per stacked part (none shown for one part).
  std::vector<std::string> partNames;
  std::vector<ChartBar> bars;
};

/// Bars of `values` counted into `bins` equal bins from 0 to the 99th percentile rounded up (at least
/// `minTop`), or of `binWidth` each; the last bin holds everything above. Bins past `warnFrom` are marked.
ChartSpec histogram(std::string title, std::string xLabel, const Spread& values, int bins, double minTop,
                    std::optional<double> warnFrom = std::nullopt, std::optional<double> binWidth = std::nullopt);

/// Draws the chart and writes it as a PNG picture; the failure names the file.
eng::Result writeChart(const ChartSpec& chart, const std::string& file, int width = LAB_CHART_WIDTH,
                       int height = LAB_CHART_HEIGHT);

/// Writes every chart, index.html and lab.json into `folder` (which exists).
eng::Result writeLabPage(const LabSummary& summary, const std::vector<LabRun>& runs, const std::string& folder);

}  // namespace ff
