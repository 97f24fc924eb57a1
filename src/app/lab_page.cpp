// The balance lab's charts and page.

#include "app/lab_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/report.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/core/output_file.h"
#include "engine/render/camera_view.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture_table.h"

namespace ff {
namespace {

// The chart's frame, pixels: room for the title above, the axis labels left and below.
constexpr float LEFT = 80.0f;
constexpr float RIGHT = 24.0f;
constexpr float TOP = 76.0f;
constexpr float BOTTOM = 78.0f;
constexpr float TITLE_SIZE = 20.0f;
constexpr float LABEL_SIZE = 13.0f;
// Counts the gaps, not the lines: drawAxes loops from 0 to 5 and so draws six grid lines, the
// lowest on the axis itself.
constexpr int Y_TICKS = 5;
/// Above this many bars only every few carry a label, so that labels do not run into each other.
constexpr std::size_t LABELLED_BARS = 16;
/// The share of the values a histogram's axis spans.
constexpr double LAB_HISTOGRAM_TOP = 0.99;
/// The stall histogram's bins, seconds: the limit falls on a bin's edge.
constexpr double LAB_STALL_BIN_SECONDS = 2.0;

constexpr eng::Color INK{0.13f, 0.15f, 0.18f, 1.0f};
constexpr eng::Color GRID{0.85f, 0.86f, 0.88f, 1.0f};
constexpr eng::Color WARN{0.84f, 0.16f, 0.16f, 1.0f};
// Indexed by a part's position in the stack, wrapping after the last colour. The legend and the
// bars both take the index modulo the array's size, which keeps their colours in step.
constexpr eng::Color PARTS[] = {
    {0.16f, 0.51f, 0.73f, 1.0f}, {0.91f, 0.55f, 0.21f, 1.0f}, {0.40f, 0.65f, 0.35f, 1.0f}, {0.55f, 0.40f, 0.70f, 1.0f}};

// Whole numbers and anything from 100 up print without decimals, the rest with one: 12.34 gives
// "12.3", 7.0 gives "7" and 123.4 gives "123". snprintf bounds the text to the buffer.
std::string formatNumber(double v) {
  char text[32];
  if (std::fabs(v) >= 100.0 || std::fabs(v - std::round(v)) < 1e-9)
    std::snprintf(text, sizeof text, "%.0f", v);
  else
    std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

/// A round number at least `v` (1, 2 or 5 times a power of ten), so the axis ticks read well.
double niceTop(double v) {
  // Written as a negated test so that NaN is caught along with zero and negatives. The result is
  // always positive, which drawBars needs because it divides by the top.
  if (!(v > 0.0) || !std::isfinite(v)) return 1.0;
  // The power of ten at or below v. For 37 it is 10, so the loop tries 10 and 20 and settles on
  // 50; for 180 it is 100 and the answer is 200. The small tolerance keeps a value that is a round
  // number but for rounding error from jumping to the next step.
  const double power = std::pow(10.0, std::floor(std::log10(v)));
  for (double step : {1.0, 2.0, 5.0, 10.0})
    if (step * power >= v - 1e-9) return step * power;
  // Reached only if rounding in log10 or pow leaves the power slightly too small for the last step
  // to cover v.
  return 10.0 * power;
}

// Corners are in pixels with y growing downwards. The default order 1 is the bars' layer: the grid
// uses 0, axes and whiskers 2, text and legend 3.
void rect(eng::DrawList& list, float x0, float y0, float x1, float y1, eng::Color color, int order = 1) {
  list.polygon(eng::DrawSpace::Screen, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, color, order);
}

// The highest value the bar needs on the axis: its stack or its whisker's upper end, whichever is
// greater. A median of 3 with a whisker from 2 to 7 gives 7, so the scale leaves room for the
// whisker. Negative parts count as zero, just as drawBars treats them.
double barTop(const ChartBar& bar) {
  double sum = 0.0;
  for (double p : bar.parts) sum += std::max(0.0, p);
  return std::max(sum, bar.range ? bar.range->second : 0.0);
}

void drawAxes(eng::DrawList& list, const ChartSpec& chart, float w, float h, double top) {
  const float plotBottom = h - BOTTOM;
  list.text(eng::DrawSpace::Screen, {w * 0.5f, 10.0f}, chart.title, TITLE_SIZE, INK, eng::TextAlign::Center, 3);
  for (int i = 0; i <= Y_TICKS; ++i) {
    const double value = top * i / Y_TICKS;
    // Tick 0 lies at plotBottom and the last tick at TOP, since y grows downwards. In a picture
    // 440 high the plot runs from 362 up to 76, so tick 1 is at 304.8.
    const float y = plotBottom - (plotBottom - TOP) * static_cast<float>(i) / Y_TICKS;
    list.line(eng::DrawSpace::Screen, {LEFT, y}, {w - RIGHT, y}, 1.0f, GRID, 0);
    list.text(eng::DrawSpace::Screen, {LEFT - 8.0f, y - LABEL_SIZE * 0.6f}, formatNumber(value), LABEL_SIZE, INK,
              eng::TextAlign::Right, 3);
  }
  list.line(eng::DrawSpace::Screen, {LEFT, TOP}, {LEFT, plotBottom}, 1.5f, INK, 2);
  list.line(eng::DrawSpace::Screen, {LEFT, plotBottom}, {w - RIGHT, plotBottom}, 1.5f, INK, 2);
  list.text(eng::DrawSpace::Screen, {(LEFT + w - RIGHT) * 0.5f, h - 26.0f}, chart.xLabel, LABEL_SIZE + 1.0f, INK,
            eng::TextAlign::Center, 3);
  list.text(eng::DrawSpace::Screen, {8.0f, TOP - 30.0f}, chart.yLabel, LABEL_SIZE + 1.0f, INK, eng::TextAlign::Left, 3);
  // The legend, top right, when the bars stack several parts.
  if (chart.partNames.size() < 2) return;
  // The legend is laid out from the right edge leftwards, so x is the left end of what has been
  // placed so far and the last part's name ends up rightmost.
  float x = w - RIGHT;
  // Tests before it decrements, so the unsigned index visits the last name down to 0 and stops
  // without wrapping round.
  for (std::size_t i = chart.partNames.size(); i-- > 0;) {
    // An estimate, as the text is not measured here: 0.55 of the font size per byte of the name.
    // "by the player" has 13 bytes and is given about 93 pixels.
    const float textWidth = static_cast<float>(chart.partNames[i].size()) * LABEL_SIZE * 0.55f;
    x -= textWidth;
    list.text(eng::DrawSpace::Screen, {x, TOP - 30.0f}, chart.partNames[i], LABEL_SIZE, INK, eng::TextAlign::Left, 3);
    rect(list, x - 18.0f, TOP - 29.0f, x - 6.0f, TOP - 17.0f, PARTS[i % std::size(PARTS)], 3);
    // Steps past the colour square, which starts 18 pixels left of the name, and leaves 12 more
    // before the next name ends.
    x -= 30.0f;
  }
}

// Draws the bars against the same `top` that drawAxes labelled; the two must be given the same
// value or the bars will not match the ticks. `top` must be above zero, which niceTop ensures.
void drawBars(eng::DrawList& list, const ChartSpec& chart, float w, float h, double top) {
  const float plotBottom = h - BOTTOM;
  const float plotHeight = plotBottom - TOP;
  const std::size_t n = chart.bars.size();
  // Leaves before the slot width is divided by the number of bars.
  if (n == 0) return;
  const float slot = (w - RIGHT - LEFT) / static_cast<float>(n);
  // Rounds the division up so that no more than LABELLED_BARS labels are drawn: 20 bars give 35 /
  // 16 = 2, so every second bar is labelled.
  const std::size_t labelEvery = n > LABELLED_BARS ? (n + LABELLED_BARS - 1) / LABELLED_BARS : 1;
  // Maps a value to a pixel row. The clamp keeps anything above the top or below zero on the
  // plot's edge instead of over the title or the labels.
  const auto yOf = [&](double v) {
    return plotBottom - plotHeight * static_cast<float>(std::clamp(v / top, 0.0, 1.0));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const ChartBar& bar = chart.bars[i];
    // A bar fills the middle 70% of its slot, leaving 15% free on each side as the gap to its
    // neighbours.
    const float x0 = LEFT + slot * (static_cast<float>(i) + 0.15f);
    const float x1 = LEFT + slot * (static_cast<float>(i) + 0.85f);
    // The running height of the stack: each part is drawn from base to base + value. Parts of 5
    // and 7 cover 0 to 5 and 5 to 12, and base ends as the total printed over the bar.
    double base = 0.0;
    for (std::size_t p = 0; p < bar.parts.size(); ++p) {
      const double value = std::max(0.0, bar.parts[p]);
      // An empty part draws nothing but still uses up its index, so later parts keep their legend
      // colours. A warning bar is one colour throughout, whatever its parts.
      if (value > 0.0) rect(list, x0, yOf(base + value), x1, yOf(base), bar.warn ? WARN : PARTS[p % std::size(PARTS)]);
      base += value;
    }
    if (bar.range) {
      const float mid = (x0 + x1) * 0.5f;
      list.line(eng::DrawSpace::Screen, {mid, yOf(bar.range->first)}, {mid, yOf(bar.range->second)}, 2.0f, INK, 2);
      for (double end : {bar.range->first, bar.range->second})
        list.line(eng::DrawSpace::Screen, {mid - slot * 0.15f, yOf(end)}, {mid + slot * 0.15f, yOf(end)}, 2.0f, INK, 2);
    }
    // The value over the bar, or beside its whisker's top.
    if (n <= LABELLED_BARS && base > 0.0) {
      // Both positions go by the stack's height, not the whisker's. With a whisker the number is
      // right-aligned near the bar's right edge, because the whisker's line runs through the
      // middle.
      const eng::Vec2 at = bar.range ? eng::Vec2{x1 - slot * 0.05f, yOf(base) - LABEL_SIZE - 4.0f}
                                     : eng::Vec2{(x0 + x1) * 0.5f, yOf(base) - LABEL_SIZE - 4.0f};
      list.text(eng::DrawSpace::Screen, at, formatNumber(base), LABEL_SIZE, INK,
                bar.range ? eng::TextAlign::Right : eng::TextAlign::Center, 3);
    }
    if (i % labelEvery == 0)
      list.text(eng::DrawSpace::Screen, {LEFT + slot * (static_cast<float>(i) + 0.5f), plotBottom + 6.0f}, bar.label,
                LABEL_SIZE, INK, eng::TextAlign::Center, 3);
  }
}

// Makes text fit for element content and for attributes in double quotes; single quotes pass
// unchanged, so attributes built with it must use double ones. It expects raw text: escaping twice
// would show the entities to the reader.
std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Escapes its text itself, so callers pass raw names and must not escape them first.
std::string cell(const std::string& text) { return "<td>" + escapeHtml(text) + "</td>"; }
std::string cell(double v) { return cell(formatNumber(v)); }

// The list points into the summary's own weapon map, so it may be used only while that summary
// lives. The stable sort keeps the map's name order among weapons with equal kills, which gives
// the charts and tables one repeatable order.
std::vector<std::pair<std::string, const LabWeapon*>> weaponsByKills(const LabSummary& s) {
  std::vector<std::pair<std::string, const LabWeapon*>> list;
  for (const auto& [name, w] : s.all.weapons) list.emplace_back(name, &w);
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a.second->kills > b.second->kills; });
  return list;
}

// Splits each weapon's kills in two: 12 kills with 5 by the player become parts of 5 and 7.
// Weapons without a kill are left out here but keep their row in the page's table. Naming two
// parts is what turns the legend on.
ChartSpec killsChart(const LabSummary& s) {
  ChartSpec c{"Kills per weapon",
              "weapon (or hazard) that dealt the killing hit",
              "kills",
              {"by the player", "by computer fighters and hazards"},
              {}};
  for (const auto& [name, w] : weaponsByKills(s))
    if (w->kills > 0)
      c.bars.push_back(
          {name, {static_cast<double>(w->playerKills), static_cast<double>(w->kills - w->playerKills)}, {}, false});
  return c;
}

// The number in brackets is how many times the median rests on, so a reader can judge how far to
// trust it. Weapons with no recorded time are skipped rather than shown as a median of 0.
ChartSpec timeToKillChart(const LabSummary& s) {
  ChartSpec c{"Time to kill per weapon: median, whisker from the 25th to the 75th percentile",
              "weapon (kills)",
              "seconds from its first hit on the victim to the kill",
              {},
              {}};
  for (const auto& [name, w] : weaponsByKills(s))
    if (!w->secondsToKill.values.empty())
      c.bars.push_back({name + " (" + std::to_string(w->secondsToKill.values.size()) + ")",
                        {w->secondsToKill.quantile(0.5)},
                        std::make_pair(w->secondsToKill.quantile(0.25), w->secondsToKill.quantile(0.75)),
                        false});
  return c;
}

// A bar turns to the warning colour when the crate's median is strictly above LAB_STALL_LIMIT; a
// median of exactly 8 does not. Single long stalls show only through the whisker.
ChartSpec stallByCrateChart(const LabSummary& s) {
  ChartSpec c{"Longest stall per match by crate: median, whisker from the 10th to the 90th percentile",
              "crate (matches)",
              "seconds without a change of hit points",
              {},
              {}};
  for (const auto& [name, m] : s.byCrate)
    c.bars.push_back({name + " (" + std::to_string(m.count) + ")",
                      {m.longestStall.quantile(0.5)},
                      std::make_pair(m.longestStall.quantile(0.1), m.longestStall.quantile(0.9)),
                      m.longestStall.quantile(0.5) > LAB_STALL_LIMIT});
  return c;
}

ChartSpec lengthChart(const LabSummary& s, float runSeconds) {
  // The run's length as the least top keeps the axis the same for the whole and both halves: 180
  // seconds rounds up to 200, which makes 20 bins of 10 seconds.
  ChartSpec c = histogram("Match length", "game seconds in play", s.all.playSeconds, 20, runSeconds);
  // Split each bin: ended by the player's death, or cut short by the end of the run.
  const ChartSpec ended = histogram("", "", s.all.endedPlaySeconds, 20, runSeconds);
  const ChartSpec cut = histogram("", "", s.all.cutPlaySeconds, 20, runSeconds);
  // The three share their bins only when their tops agree, which they do once runSeconds bounds them all.
  if (ended.bars.size() == c.bars.size() && cut.bars.size() == c.bars.size() &&
      c.bars.front().label == ended.bars.front().label) {
    // Each bin's single count gives way to two stacked ones, and the names bring up the legend.
    // When the bins do not line up this is skipped, and the chart stays a plain histogram of all
    // matches.
    c.partNames = {"ended by the player's death", "cut short by the run's end"};
    for (std::size_t i = 0; i < c.bars.size(); ++i) c.bars[i].parts = {ended.bars[i].parts[0], cut.bars[i].parts[0]};
  }
  return c;
}

// The order of the cells must follow the header row in pageHtml. The same row serves one crate and
// the total.
std::string matchesRow(const std::string& name, const LabMatches& m) {
  return "<tr>" + cell(name) + cell(static_cast<double>(m.count)) + cell(static_cast<double>(m.ended)) +
         cell(m.playSeconds.mean()) + cell(m.longestStall.quantile(0.5)) + cell(m.longestStall.quantile(0.9)) +
         cell(m.longestStall.max()) + cell(m.hitsPerMinute.quantile(0.5)) + cell(m.coins.mean()) + "</tr>\n";
}

std::string pageHtml(const LabSummary& s, const std::vector<std::pair<std::string, std::string>>& charts) {
  std::string html =
      "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Flopfight balance lab</title>\n"
      "<style>body{font-family:sans-serif;margin:24px;color:#222}table{border-collapse:collapse;margin:8px 0 24px}"
      "td,th{border:1px solid #ccc;padding:4px 10px;text-align:right}th{background:#f1f3f5}"
      "td:first-child{text-align:left}img{display:block;margin:8px 0 4px;border:1px solid #ddd}"
      ".warn{color:#c92a2a;font-weight:bold}</style></head><body>\n<h1>Flopfight balance lab</h1>\n";
  // Reused for both formatted paragraphs; snprintf bounds each to this size, so longer wording
  // needs a larger buffer.
  char line[512];
  std::snprintf(line, sizeof line,
                "<p>%zu games of %s game seconds (%zu failed), %zu matches, played in %.0f s of real time.</p>\n",
                s.runs, formatNumber(s.runSeconds).c_str(), s.failedRuns, s.all.count, s.wallSeconds);
  html += line;
  // The seed is cast because the type behind a 64-bit unsigned integer differs between platforms,
  // while %llu expects unsigned long long.
  std::snprintf(line, sizeof line,
                "<p class=\"%s\">Longest stall: %.1f s (seed %llu, %s crate); %zu of %zu matches had a stall over "
                "%.0f s.</p>\n",
                s.stallsOverLimit > 0 ? "warn" : "", s.worstStall.seconds,
                static_cast<unsigned long long>(s.worstStall.seed), escapeHtml(s.worstStall.crate).c_str(),
                s.stallsOverLimit, s.all.count, LAB_STALL_LIMIT);
  html += line;
  // Zero seconds means no stall was recorded, so there is no crate and seed worth replaying.
  if (s.worstStall.seconds > 0.0)
    html += "<p>Watch it again: <code>flopfight --headless --autoplay --scene StartScene --crate " +
            escapeHtml(s.worstStall.crate) + " --seed " + std::to_string(s.worstStall.seed) + " --seconds " +
            formatNumber(s.runSeconds) +
            " --summary --screenshot stall.png</code> (or without --headless, in a "
            "window).</p>\n";
  html +=
      "<h2>Matches by crate</h2>\n<table><tr><th>crate</th><th>matches</th><th>ended by death</th><th>mean length "
      "(s)</th><th>median longest stall (s)</th><th>90% longest stall (s)</th><th>worst stall (s)</th><th>median "
      "hits per minute</th><th>mean coins</th></tr>\n";
  for (const auto& [name, m] : s.byCrate) html += matchesRow(name, m);
  html += matchesRow("all", s.all) + "</table>\n";
  html +=
      "<h2>Weapons</h2>\n<table><tr><th>weapon</th><th>hits</th><th>damage</th><th>kills</th><th>by the "
      "player</th><th>median time to kill (s)</th></tr>\n";
  for (const auto& [name, w] : weaponsByKills(s))
    html += "<tr>" + cell(name) + cell(static_cast<double>(w->hits)) + cell(static_cast<double>(w->damage)) +
            cell(static_cast<double>(w->kills)) + cell(static_cast<double>(w->playerKills)) +
            cell(w->secondsToKill.quantile(0.5)) + "</tr>\n";
  html += "</table>\n<h2>Kills per weapon by crate</h2>\n<table><tr><th>weapon</th>";
  for (const auto& [crate, m] : s.byCrate) html += "<th>" + escapeHtml(crate) + "</th>";
  html += "</tr>\n";
  // Header and rows both walk s.byCrate, whose sorted order keeps each count under its own crate.
  for (const auto& [name, w] : weaponsByKills(s)) {
    html += "<tr>" + cell(name);
    for (const auto& [crate, m] : s.byCrate) {
      // A weapon from the overall list may not occur with this crate; it then gets 0 so that the
      // row keeps its full number of cells.
      const auto it = m.weapons.find(name);
      html += cell(it == m.weapons.end() ? 0.0 : static_cast<double>(it->second.kills));
    }
    html += "</tr>\n";
  }
  html += "</table>\n<h2>Charts</h2>\n";
  for (const auto& [file, caption] : charts)
    html += "<img src=\"" + escapeHtml(file) + "\" alt=\"" + escapeHtml(caption) + "\"><p>" + escapeHtml(caption) +
            "</p>\n";
  html += "<p>The numbers: <a href=\"lab.json\">lab.json</a>.</p>\n</body></html>\n";
  return html;
}

}  // namespace

ChartSpec histogram(std::string title, std::string xLabel, const Spread& values, int bins, double minTop,
                    std::optional<double> warnFrom, std::optional<double> binWidth) {
  ChartSpec c{std::move(title), std::move(xLabel), "matches", {}, {}};
  // At least one bin, so that the division and the clamp below hold and callers may read the first
  // bar.
  bins = std::max(1, bins);
  // A few far values would squeeze the rest into the first bins: the top is the 99th percentile's, and
  // the last bin then holds what lies above.
  const double top = niceTop(std::max(values.quantile(LAB_HISTOGRAM_TOP), minTop));
  // A given width sets the axis alone, and top then plays no part: 20 bins of 2 seconds cover 0 to
  // 40 whatever the values are.
  const double width = binWidth && *binWidth > 0.0 ? *binWidth : top / bins;
  // Decides whether the last label reads as open. Bins of a fixed width always end open; otherwise
  // only when some value lies above the top.
  const bool openEnd = binWidth || values.max() > top;
  std::vector<double> counts(static_cast<std::size_t>(bins), 0.0);
  for (double v : values.values) {
    // A bin includes its lower edge and not its upper one: with a width of 10, the value 10 goes
    // to bin 1. The clamp puts a value equal to the top, and everything above it, into the last
    // bin.
    const int at = std::clamp(static_cast<int>(std::floor(v / width)), 0, bins - 1);
    counts[static_cast<std::size_t>(at)] += 1.0;
  }
  for (int i = 0; i < bins; ++i) {
    const double from = width * i;
    // With a fixed width the last bin holds everything above it.
    const bool open = openEnd && i == bins - 1;
    // A bin is marked when its upper edge passes the limit. With a limit of 8 and a width of 2,
    // the bin 6-8 stays plain and 8-10 is marked; a limit inside a bin would mark that whole bin.
    // The tolerance absorbs rounding in from + width.
    c.bars.push_back({open ? formatNumber(from) + "+" : formatNumber(from) + "-" + formatNumber(from + width),
                      {counts[static_cast<std::size_t>(i)]},
                      {},
                      warnFrom && from + width > *warnFrom + 1e-9});
  }
  // Holds one bar per bin even when there are no values, so an empty histogram shows its axes with
  // bars of zero height.
  return c;
}

eng::Result writeChart(const ChartSpec& chart, const std::string& file, int width, int height) {
  std::unique_ptr<eng::HeadlessBackend> surface = eng::HeadlessBackend::create(width, height);
  if (!surface) return eng::Result::failure("cannot draw " + file + ": no drawing surface");
  // One scale for the whole chart, taken from its tallest bar or whisker. With no bars it stays 0,
  // which niceTop turns into 1.
  double top = 0.0;
  for (const ChartBar& bar : chart.bars) top = std::max(top, barTop(bar));
  top = niceTop(top);
  eng::DrawList list;
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  drawAxes(list, chart, w, h, top);
  drawBars(list, chart, w, h, top);
  if (chart.bars.empty())
    list.text(eng::DrawSpace::Screen, {w * 0.5f, h * 0.5f}, "nothing to show", TITLE_SIZE, INK, eng::TextAlign::Center,
              3);
  eng::CameraView view;
  // Must equal the surface's size, as the drawing code above places everything in pixels of that
  // size.
  view.screenSize = {w, h};
  view.background = {1.0f, 1.0f, 1.0f, 1.0f};
  // Left empty: the charts consist of polygons, lines and text and use no textures of their own.
  eng::TextureTable textures;
  surface->draw(list, view, textures);
  return surface->saveScreenshot(file);
}

eng::Result writeLabPage(const LabSummary& s, const std::vector<LabRun>& runs, const std::string& folder) {
  // All charts are built before the first file is written. The least tops keep small samples
  // readable: coins span at least 0 to 20, so a bin is never narrower than one coin.
  const std::vector<std::pair<std::string, ChartSpec>> charts = {
      {"kills.png", killsChart(s)},
      {"time-to-kill.png", timeToKillChart(s)},
      {"hits-per-minute.png",
       histogram("Hits per minute", "hit-point losses of any fighter per minute of play (matches of 10 s or more)",
                 s.all.hitsPerMinute, 20, 10.0)},
      {"longest-stall.png",
       histogram("Longest stall per match", "seconds without a change of anyone's hit points (red: over 8 s)",
                 s.all.longestStall, 20, 0.0, LAB_STALL_LIMIT, LAB_STALL_BIN_SECONDS)},
      {"stall-by-crate.png", stallByCrateChart(s)},
      {"match-length.png", lengthChart(s, s.runSeconds)},
      {"coins.png", histogram("Coins per match", "coins the match awarded", s.all.coins, 20, 20.0)},
  };
  std::vector<std::pair<std::string, std::string>> shown;
  for (const auto& [file, chart] : charts) {
    // The first failure ends the work and is handed to the caller; pictures already written stay
    // in the folder.
    if (eng::Result written = writeChart(chart, folder + "/" + file); !written) return written;
    shown.emplace_back(file, chart.title);
  }
  // The page goes last, after the pictures and numbers it refers to, so a new index.html appears
  // only once those have been written.
  if (eng::Result written = writeReport(labJson(s, runs), folder + "/lab.json"); !written) return written;
  return eng::writeOutputFile(folder + "/index.html", pageHtml(s, shown));
}

}  // namespace ff
