/*
 * Draws a scrolling chart of samples, with three translucent bands and three lines in the upper
 * plot and two on/off signals in a strip below. The samples are condensed into one column of
 * values for each pixel of the plot's width, and these columns are cached until the origin, the
 * span or the width changes. Setters only mark the cache stale and ask for a repaint; the next
 * reader rebuilds it through ColumnsFor. Painting, the public queries and the mouse handler share
 * Layout and the same first slice, so a moment has the same x in all of them.
 */
#include "qt/ChartPlot.h"

#include <QFontMetrics>
#include <QLine>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tq58 {

namespace {

// Tops of the two value axes, in counts and volts, when autoscaling is off or there is nothing to
// scale to.
constexpr double AdcFullScale = 1023;
constexpr double DacFullScaleVolts = 10;

// Where the strip draws the two bits: off low, on high, each in a lane of its own, named
// inside the lane at its left, between the two levels.
constexpr double OutputLane = 0;
// A lane is 0.8 high, so the lower one ends at 0.8 and 0.45 stays clear below this one. With the
// room at both ends the strip covers -0.15 to 2.2, which is 2.35 units.
constexpr double ErrorLane = 1.25;
constexpr double BitHeight = 0.8;
constexpr double LaneRoom = 0.15;  // below the lower lane and above the upper one
constexpr int StripMargin = 8;     // above and below the strip's lanes, in pixels
constexpr int LongestStrip = 120;  // the strip's height where the widget has room for it

// The room around the parts, in pixels.
constexpr int Inner = 10;  // inside the chart's background
constexpr int Gap = 6;     // between the chart's background and the strip
constexpr int TickLength = 5;
constexpr int LabelGap = 8;  // between a plot's edge and its labels
constexpr int LegendSpacing = 14;

// The low alpha lets the grid, and bands lying over each other, show through.
const QColor BandColours[3] = {QColor(46, 160, 67, 60), QColor(31, 119, 180, 60),
                               QColor(214, 120, 20, 60)};
const QColor AdcColour(200, 30, 30);
const QColor RefColour(60, 60, 60);
const QColor DacColour(128, 0, 160);
const QColor OutputColour(31, 119, 180);
const QColor ErrorColour(220, 0, 0);
const QColor GridColour(226, 226, 226);
const QColor FrameColour(214, 214, 214);
const QColor LabelColour(64, 64, 68);
const QColor MarkerFrame(150, 150, 150);

QPen RefPen() {
  return QPen(RefColour, 1, Qt::DashLine);
}
QPen DacPen() {
  return QPen(DacColour, 1);
}

QList<QLine> Lines(const std::vector<PixelLine>& lines, int dx = 0, int dy = 0) {
  QList<QLine> out;
  out.reserve(static_cast<qsizetype>(lines.size()));
  for (const PixelLine& l : lines)
    out.append(QLine(l.from.x + dx, l.from.y + dy, l.to.x + dx, l.to.y + dy));
  return out;
}

// A line two pixels wide: drawn twice, the second a pixel to the right and down, as a wide pen
// would cost many times more to draw.
void DrawWide(QPainter& p, const std::vector<PixelLine>& lines) {
  p.drawLines(Lines(lines));
  p.drawLines(Lines(lines, 1, 1));
}

// A translucent fill in bands of a few rows: Qt blends a taller one on several threads, whose
// hand-over costs more than the blending of a band's rows.
void FillTranslucent(QPainter& p, const QRect& r, const QColor& colour) {
  // QRect's bottom() is the last row inside, hence the + 1 for the final band: 100 rows from 0 are
  // filled as 0 to 47, 48 to 95 and 96 to 99.
  constexpr int Rows = 48;
  for (int top = r.top(); top <= r.bottom(); top += Rows)
    p.fillRect(QRect(r.left(), top, r.width(), std::min(Rows, r.bottom() - top + 1)), colour);
}

// Columns can be reused only if origin, span and width all agree, since together these decide
// which slice a time falls into.
bool SameCut(const TimeColumns& a, const TimeColumns& b) {
  return a.origin() == b.origin() && a.span() == b.span() && a.width() == b.width();
}

// A little room above and below the values, and never narrower than the least, so that a
// steady signal does not fill the chart with its noise.
ValueRange WithMargin(const ValueRange& range, double least) {
  // With a least of 5, the range 500 to 520 has a 5% margin of only 1 and becomes 495 to 525,
  // while 100 to 900 gets 40 and becomes 60 to 940.
  const double margin = std::max((range.high - range.low) * 0.05, least);
  return {range.low - margin, range.high + margin};
}

QFont Bold(QFont font) {
  font.setBold(true);
  return font;
}

}  // namespace

ChartPlot::ChartPlot(Names names, std::function<void(double)> pointerMoved)
    : names_(std::move(names)), pointerMoved_(std::move(pointerMoved)) {
  // Without tracking, Qt reports mouse moves only while a button is held down.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The window must be 0, 1 or 2, as it indexes the table directly.
QColor ChartPlot::BandColour(std::size_t window) {
  return BandColours[window];
}

void ChartPlot::SetOrigin(Millis origin) {
  origin_ = origin;
  columnsValid_ = false;
  update();
}

// A shorter span discards samples at once. Lengthening it later does not bring them back; that
// takes a call of Show with the fuller history.
void ChartPlot::SetSpan(Millis span) {
  span_ = span;
  DropOld();
  columnsValid_ = false;
  update();
}

void ChartPlot::SetAutoscale(bool on) {
  autoscale_ = on;
  update();
}

void ChartPlot::Show(const std::deque<ChartSample>& samples) {
  samples_ = samples;
  DropOld();
  columnsValid_ = false;
  update();
}

// The sample goes into the cached columns only when they are valid; stale ones are rebuilt from
// samples_ anyway, this sample included. DropOld comes after the push because the newest sample
// decides what is too old.
void ChartPlot::Add(const ChartSample& sample) {
  samples_.push_back(sample);
  if (columnsValid_) columns_.Add(sample);
  DropOld();
  update();
}

// As the history does: the samples older than the span before the newest go.
void ChartPlot::DropOld() {
  if (samples_.empty()) return;
  // Takes the back as the newest and the front as the oldest, so samples must come in time order.
  // With the newest at 70000 and a span of 60000, a sample at 9999 goes and one at 10000 stays.
  // For a span of zero or more the newest sample itself stays, so the loop ends before the deque
  // is empty.
  const Millis oldest = samples_.back().t - span_;
  while (samples_.front().t < oldest) samples_.pop_front();
  if (columnsValid_) columns_.DropBefore(columns_.time().Of(samples_.front().t));
}

// Const for its callers, yet it refills the cache when the cut differs. The result refers to that
// cache, so a call with another width would change the columns under a reference still in use;
// callers all pass the plot's width.
const ChartColumns& ChartPlot::ColumnsFor(int width) const {
  const TimeColumns cut(origin_, span_, width);
  if (columnsValid_ && SameCut(columns_.time(), cut)) return columns_;
  columns_.Reset(cut);
  for (const ChartSample& s : samples_) columns_.Add(s);
  columnsValid_ = true;
  return columns_;
}

const ChartColumns& ChartPlot::columns() const {
  return ColumnsFor(plotArea().width());
}

// The newest sample decides which slices are shown, so the chart moves on as samples arrive.
// Before the first sample the origin takes its place.
long long ChartPlot::FirstSlice(const ChartColumns& columns) const {
  return columns.time().FirstShown(samples_.empty() ? origin_ : samples_.back().t);
}

long long ChartPlot::firstSlice() const {
  return FirstSlice(columns());
}

// The result is not limited to the plot: a time before the first shown slice gives an x left of
// it.
int ChartPlot::ColumnAt(Millis t) const {
  const ChartColumns& c = columns();
  return plotArea().left() + static_cast<int>(c.time().Of(t) - FirstSlice(c));
}

ValueRange ChartPlot::timeRange() const {
  const ChartColumns& c = columns();
  const long long first = FirstSlice(c);
  const auto seconds = [this, &c](long long slice) {
    return static_cast<double>(c.time().StartOf(slice) - origin_) / 1000.0;
  };
  // In seconds since the origin. The upper end is the start of the slice just past the last
  // column, so the range covers the last column in full.
  return {seconds(first), seconds(first + c.time().width())};
}

// The least margin is 5 counts here and 0.1 volts in DacRangeOf, so that a constant value still
// gets a range with some height.
ValueRange ChartPlot::AdcRangeOf(const ChartColumns& columns) const {
  if (!autoscale_ || columns.empty()) return {0, AdcFullScale};
  return WithMargin(columns.AdcRange(), 5.0);
}

ValueRange ChartPlot::DacRangeOf(const ChartColumns& columns) const {
  if (!autoscale_ || columns.empty()) return {0, DacFullScaleVolts};
  return WithMargin(columns.DacRange(), 0.1);
}

ValueRange ChartPlot::adcRange() const {
  return AdcRangeOf(columns());
}

ValueRange ChartPlot::dacRange() const {
  return DacRangeOf(columns());
}

PixelScale ChartPlot::AdcRows() const {
  const ValueRange range = adcRange();
  const QRect plot = plotArea();
  // The low value is paired with the bottom row, as pixel rows count downwards.
  return {range.low, range.high, plot.bottom(), plot.top()};
}

ChartPlot::Geometry ChartPlot::Layout() const {
  const QFontMetrics fm(font());
  const QFontMetrics bold(Bold(font()));
  // The strip keeps room for its names in the lanes; the chart above takes the rest.
  const double laneShare = BitHeight / (ErrorLane + BitHeight + 2 * LaneRoom);
  // One lane has to hold a text line and 4 pixels more. With a text height of 16, 20 / (0.8 /
  // 2.35) rounds up to 59, and the two margins make it 75. A widget 200 high would give the strip
  // 60, so it gets 75; one 300 high gives 90, and one 500 high is held at 120.
  const int leastStrip =
      static_cast<int>(std::ceil((fm.height() + 4) / laneShare)) + 2 * StripMargin;
  const int stripHeight = std::max(leastStrip, std::min(LongestStrip, height() * 3 / 10));

  Geometry g;
  g.card = QRect(0, 0, width(), std::max(0, height() - stripHeight - Gap));
  g.legend =
      QRect(g.card.left() + Inner, g.card.top() + Inner, g.card.width() - 2 * Inner, fm.height());
  const int adcLabels = fm.horizontalAdvance(QStringLiteral("0000"));
  const int dacLabels = fm.horizontalAdvance(QStringLiteral("00.0"));
  // From the card's edge inwards come the turned title, the tick labels and the gaps between them;
  // the right side mirrors this. The labels are measured by sample texts, not by the current
  // ticks, so the plot does not change its width, and so its columns, as values change.
  const int left = g.card.left() + Inner + bold.height() + LabelGap + adcLabels + LabelGap;
  const int right = g.card.right() - Inner - bold.height() - LabelGap - dacLabels - LabelGap;
  // The topmost tick label is centred on the plot's upper edge, so half a text line is kept free
  // above it.
  const int top = g.legend.bottom() + 1 + Inner + fm.height() / 2;
  const int bottom = g.card.bottom() - Inner - bold.height() - 4 - fm.height() - TickLength - 2;
  g.plot = QRect(QPoint(left, top), QPoint(right, bottom));
  // Uses the plot's left and right edges, which puts each moment in the strip straight below the
  // same moment in the plot.
  g.strip = QRect(QPoint(left, g.card.bottom() + 1 + Gap + StripMargin),
                  QPoint(right, height() - 1 - StripMargin));
  return g;
}

PixelScale ChartPlot::LaneScale(const QRect& strip, std::size_t lane) const {
  // First maps the whole strip, then narrows it to one lane with off as 0 and on as 1. In a strip
  // from row 0 to row 94 a unit is 40 rows: the output lane has off at 88 and on at 56, the error
  // lane 38 and 6.
  const PixelScale levels{-LaneRoom, ErrorLane + BitHeight + LaneRoom, strip.bottom(), strip.top()};
  const double base = lane == 0 ? OutputLane : ErrorLane;
  return {0, 1, levels.Pixel(base), levels.Pixel(base + BitHeight)};
}

std::pair<int, int> ChartPlot::LaneRows(std::size_t lane) const {
  const PixelScale scale = LaneScale(stripArea(), lane);
  return {scale.from, scale.to};
}

QRect ChartPlot::LaneNameBox(std::size_t lane) const {
  const QFontMetrics fm(font());
  const auto [off, on] = LaneRows(lane);
  const QString& name = lane == 0 ? names_.output : names_.sensorError;
  return QRect(stripArea().left() + 6, (off + on) / 2 - fm.height() / 2, fm.horizontalAdvance(name),
               fm.height());
}

void ChartPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Geometry g = Layout();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(g.card), 4, 4);
  p.setRenderHint(QPainter::Antialiasing, false);
  PaintLegend(p, g.legend);
  // A small widget can leave the plot with no room or a negative size; only the card and the
  // legend are painted then.
  if (g.plot.width() < 2 || g.plot.height() < 2) return;
  PaintPlot(p, g);
  if (g.strip.height() > 1) PaintStrip(p, g);
}

void ChartPlot::PaintLegend(QPainter& p, const QRect& legend) const {
  struct Entry {
    QString name;
    QColor fill;
    QColor frame;
  };
  const Entry entries[] = {
      {names_.bands[0], BandColours[0], MarkerFrame},
      {names_.bands[1], BandColours[1], MarkerFrame},
      {names_.bands[2], BandColours[2], MarkerFrame},
      {names_.adc, AdcColour, AdcColour.darker(130)},
      {names_.adcRefStart, RefColour, RefColour},
      {names_.dac, DacColour, DacColour.darker(130)},
  };
  const int count = static_cast<int>(std::size(entries));
  const QFontMetrics fm(font());
  const int marker = std::max(6, fm.height() * 6 / 10);
  // The part of the width that does not depend on the names: six markers with 4 pixels after each,
  // and five spacings. With 9-pixel markers that is 78 + 70 = 148, so names too long for a legend
  // 400 wide get (400 - 148) / 6 = 42 pixels each.
  const int fixed = count * (marker + 4) + (count - 1) * LegendSpacing;
  int names = 0;
  for (const Entry& e : entries) names += fm.horizontalAdvance(e.name);
  // Where the names do not fit, each gets an equal share, cut short.
  const int share = names + fixed > legend.width() ? (legend.width() - fixed) / count : -1;
  QString shown[std::size(entries)];
  int total = fixed;
  for (int i = 0; i < count; ++i) {
    shown[i] = share < 0 ? entries[i].name
                         : fm.elidedText(entries[i].name, Qt::ElideRight, std::max(share, 0));
    // Measured again after shortening, because an elided name can be narrower than its share and
    // the centring needs the true width.
    total += fm.horizontalAdvance(shown[i]);
  }
  int x = legend.left() + std::max(0, (legend.width() - total) / 2);
  const int middle = legend.top() + legend.height() / 2;
  for (int i = 0; i < count; ++i) {
    const QRect box(x, middle - marker / 2, marker, marker);
    // White goes first, so that a translucent band colour looks here as it does on the white card.
    p.fillRect(box, Qt::white);
    p.fillRect(box, entries[i].fill);
    p.setPen(entries[i].frame);
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen extends one pixel past the rectangle's width and
    // height; the adjustment keeps it inside the box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    x += marker + 4;
    const int w = fm.horizontalAdvance(shown[i]);
    p.setPen(LabelColour);
    p.drawText(QRect(x, legend.top(), w, legend.height()), Qt::AlignLeft | Qt::AlignVCenter,
               shown[i]);
    x += w + LegendSpacing;
  }
}

void ChartPlot::PaintPlot(QPainter& p, const Geometry& g) const {
  const QRect& plot = g.plot;
  const ChartColumns& columns = ColumnsFor(plot.width());
  const long long first = FirstSlice(columns);
  const ValueRange adc = AdcRangeOf(columns);
  const ValueRange dac = DacRangeOf(columns);
  const PixelScale adcRows{adc.low, adc.high, plot.bottom(), plot.top()};
  const PixelScale dacRows{dac.low, dac.high, plot.bottom(), plot.top()};
  const QFontMetrics fm(font());
  const int rowsPerTick = 3 * fm.height();
  // One tick for every three text heights, plus one: a plot 300 high with 15-pixel text asks for
  // 300 / 45 + 1 = 7. Both value axes use the same number.
  const int valueTicks = std::max(2, plot.height() / rowsPerTick + 1);
  const int timeTicks =
      std::max(2, plot.width() / (fm.horizontalAdvance(QStringLiteral("00000")) + 24) + 1);
  const std::vector<Tick> adcTicks = ValueTicks(adc.low, adc.high, valueTicks);
  const std::vector<Tick> dacTicks = ValueTicks(dac.low, dac.high, valueTicks);
  // Reads the cache again at the same plot width, so the columns reference above stays good.
  const ValueRange seconds = timeRange();
  const std::vector<Tick> times = TimeTicks(seconds.low, seconds.high, timeTicks);
  // Sends the tick through the same slices as the samples, by way of whole milliseconds (2.5
  // becomes 2500 after the origin), so a grid line stands in the very column where a sample of
  // that time is drawn.
  const auto timeColumn = [&](const Tick& tick) {
    const Millis t = origin_ + static_cast<Millis>(std::llround(tick.value * 1000));
    return plot.left() + static_cast<int>(columns.time().Of(t) - first);
  };

  // The grid, under everything, and the plot's frame.
  p.setPen(GridColour);
  for (const Tick& tick : adcTicks) {
    const int y = adcRows.Pixel(tick.value);
    // Lines on the outermost rows are left out, as the frame is drawn there.
    if (y > plot.top() && y < plot.bottom()) p.drawLine(plot.left(), y, plot.right(), y);
  }
  for (const Tick& tick : times) {
    const int x = timeColumn(tick);
    if (x > plot.left() && x < plot.right()) p.drawLine(x, plot.top(), x, plot.bottom());
  }
  p.setPen(FrameColour);
  p.drawRect(plot.adjusted(0, 0, -1, -1));

  // The bands, then the lines over them.
  p.save();
  // Needed because the second stroke of a wide line lies one pixel right and down and could leave
  // the plot.
  p.setClipRect(plot);
  for (std::size_t k = 0; k < 3; ++k) {
    for (const PixelRun& run :
         BandRuns(columns.columns(), k, first, plot.left(), plot.width(), adcRows))
      FillTranslucent(p, QRect(QPoint(run.left, run.top), QPoint(run.right, run.bottom)),
                      BandColours[k]);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(AdcColour, 1));
  DrawWide(p, SeriesLines(columns.columns(), &ChartColumn::adc, first, plot.left(), adcRows,
                          Join::Straight));
  p.setPen(RefPen());
  p.drawLines(Lines(SeriesLines(columns.columns(), &ChartColumn::adcRefStart, first, plot.left(),
                                adcRows, Join::Straight)));
  p.setPen(DacPen());
  p.drawLines(Lines(SeriesLines(columns.columns(), &ChartColumn::dacVolts, first, plot.left(),
                                dacRows, Join::Straight)));
  p.restore();

  // The axes' ticks and labels: counts on the left, volts on the right, time below.
  const int labelHeight = fm.height();
  for (const Tick& tick : adcTicks) {
    const int y = adcRows.Pixel(tick.value);
    p.setPen(FrameColour);
    p.drawLine(plot.left() - TickLength, y, plot.left() - 1, y);
    p.setPen(LabelColour);
    p.drawText(QRect(g.card.left(), y - labelHeight / 2, plot.left() - LabelGap - g.card.left(),
                     labelHeight),
               Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(tick.text));
  }
  for (const Tick& tick : dacTicks) {
    const int y = dacRows.Pixel(tick.value);
    p.setPen(FrameColour);
    p.drawLine(plot.right() + 1, y, plot.right() + TickLength, y);
    p.setPen(LabelColour);
    p.drawText(QRect(plot.right() + LabelGap, y - labelHeight / 2,
                     g.card.right() - plot.right() - LabelGap, labelHeight),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(tick.text));
  }
  for (const Tick& tick : times) {
    const int x = timeColumn(tick);
    // A tick at the very end of the time range belongs to the slice after the last column, one
    // pixel beyond the plot, and is skipped with its label.
    if (x < plot.left() || x > plot.right()) continue;
    p.setPen(FrameColour);
    p.drawLine(x, plot.bottom() + 1, x, plot.bottom() + TickLength);
    const QString text = QString::fromStdString(tick.text);
    const int w = fm.horizontalAdvance(text);
    p.setPen(LabelColour);
    p.drawText(QRect(x - w / 2 - 1, plot.bottom() + TickLength + 2, w + 2, labelHeight),
               Qt::AlignCenter, text);
  }

  // The axes' titles, the value axes' turned to read upwards.
  const QFont bold = Bold(font());
  const QFontMetrics bfm(bold);
  p.setFont(bold);
  p.setPen(LabelColour);
  p.drawText(
      QRect(plot.left(), g.card.bottom() - Inner - bfm.height() + 1, plot.width(), bfm.height()),
      Qt::AlignCenter, names_.time);
  // After the turn by -90 degrees the text runs along the plot's height, so that height serves as
  // the box's width and as the limit for shortening. Saving and restoring undoes the move and the
  // turn for the next title.
  const auto upwards = [&](int centreX, const QString& title) {
    p.save();
    p.translate(centreX, plot.center().y());
    p.rotate(-90);
    const QString shown = bfm.elidedText(title, Qt::ElideRight, plot.height());
    p.drawText(QRect(-plot.height() / 2, -bfm.height() / 2, plot.height(), bfm.height()),
               Qt::AlignCenter, shown);
    p.restore();
  };
  upwards(g.card.left() + Inner + bfm.height() / 2, names_.adc);
  upwards(g.card.right() - Inner - bfm.height() / 2, names_.dac);
  // The strip is painted next with the same painter, and its name boxes are measured with the
  // normal font.
  p.setFont(font());
}

void ChartPlot::PaintStrip(QPainter& p, const Geometry& g) const {
  // Takes the plot's width, as the queries do, so the cached columns are reused and not built
  // anew.
  const ChartColumns& columns = ColumnsFor(g.plot.width());
  const long long first = FirstSlice(columns);
  struct Lane {
    Extent ChartColumn::*bit;
    QColor colour;
    const QString* name;
  };
  const Lane lanes[2] = {{&ChartColumn::output, OutputColour, &names_.output},
                         {&ChartColumn::sensorError, ErrorColour, &names_.sensorError}};
  // Only the lines and their names, on the window's own background, under the plot's columns.
  p.save();
  p.setClipRect(QRect(g.plot.left(), g.strip.top() - StripMargin, g.plot.width(),
                      g.strip.height() + 2 * StripMargin));
  for (std::size_t k = 0; k < 2; ++k) {
    p.setPen(QPen(lanes[k].colour, 1));
    DrawWide(p, SeriesLines(columns.columns(), lanes[k].bit, first, g.plot.left(),
                            LaneScale(g.strip, k), Join::Step));
  }
  // A loop of its own, so that the names lie on top of the lines of both lanes.
  for (std::size_t k = 0; k < 2; ++k) {
    p.setPen(lanes[k].colour.darker(130));
    p.drawText(LaneNameBox(k), Qt::AlignLeft | Qt::AlignVCenter, *lanes[k].name);
  }
  p.restore();
}

void ChartPlot::mouseMoveEvent(QMouseEvent* event) {
  const QRect plot = plotArea();
  // Besides skipping an empty plot, this keeps left from exceeding right, which std::clamp
  // requires.
  if (plot.width() > 0) {
    const ChartColumns& c = ColumnsFor(plot.width());
    // A pointer beside the plot counts as on its nearest edge column, and its height does not
    // matter, so the strip answers too. With the plot starting at 70, a pointer at 75 reports the
    // middle of the slice five after the first.
    const int x = std::clamp(static_cast<int>(event->position().x()), plot.left(), plot.right());
    pointerMoved_(c.time().MiddleSeconds(FirstSlice(c) + (x - plot.left())));
  }
  QWidget::mouseMoveEvent(event);
}

}  // namespace tq58
