#include "ui/qt/ChartWindow.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "form/Controls.h"
#include "locale/Format.h"

namespace tq58 {

namespace {

constexpr double AdcFullScale = 1023;
constexpr double DacFullScaleVolts = 10;
// Where the strip draws the two bits: off low, on high, each in a lane of its own, named
// inside the lane at its left, between the two levels.
constexpr double OutputLane = 0;
constexpr double ErrorLane = 1.25;
constexpr double BitHeight = 0.8;
constexpr double LaneRoom = 0.15;  // below the lower lane and above the upper one
constexpr double StripMargin = 8;  // above and below the strip's plot area, in pixels

const QColor BandColours[3] = {QColor(46, 160, 67, 60), QColor(31, 119, 180, 60),
                               QColor(214, 120, 20, 60)};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

double Lane(double lane, bool on) {
  return lane + (on ? BitHeight : 0);
}

// Removes the points left of x, which lie at the series' front.
void RemoveBefore(QXYSeries& series, double x) {
  int n = 0;
  while (n < series.count() && series.at(n).x() < x) ++n;
  if (n > 0) series.removePoints(0, n);
}

// A step: the old level up to the new sample's time, then the new level.
void AppendStep(QXYSeries& series, double x, double y) {
  if (series.count() > 0 && series.at(series.count() - 1).y() != y)
    series.append(x, series.at(series.count() - 1).y());
  series.append(x, y);
}

// A window judged against nothing is drawn with no height at its lower bound.
std::pair<double, double> BandBounds(const WindowBand& band) {
  if (band.empty()) return {band.low, band.low};
  return {band.low, band.high};
}

std::string SpanText(Millis span) {
  return span < 60'000 ? std::to_string(span / 1000) + " s"
                       : std::to_string(span / 60'000) + " min";
}

}  // namespace

// The chart view that reports where the pointer is, in the chart's time.
class PointerChartView final : public QChartView {
 public:
  PointerChartView(QChart* chart, std::function<void(double)> moved)
      : QChartView(chart), moved_(std::move(moved)) {
    setMouseTracking(true);
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPointF inScene = mapToScene(event->position().toPoint());
    const QPointF value = chart()->mapToValue(chart()->mapFromScene(inScene));
    moved_(value.x());
    QChartView::mouseMoveEvent(event);
  }

 private:
  std::function<void(double)> moved_;
};

ChartWindow::ChartWindow(App& app, ChartHistory& history)
    : QWidget(nullptr, Qt::Window), app_(app), history_(history) {
  if (!history_.empty()) {
    origin_ = history_.samples().front().t;
    haveOrigin_ = true;
  }
  // Only the main window's closing ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setObjectName(QStringLiteral("ChartWindow"));
  setWindowTitle(Q("TQ58-Manager - " + app_._("Grafik")));
  resize(900, 600);
  BuildChart();
  BuildControls();
  Rescale();
}

ChartWindow::~ChartWindow() = default;

void ChartWindow::BuildChart() {
  chart_ = new QChart;
  chart_->legend()->setAlignment(Qt::AlignTop);
  // Redrawing the animation on every read-out would cost more than the data.
  chart_->setAnimationOptions(QChart::NoAnimation);

  for (int k = 0; k < 3; ++k) {
    auto* area = new QAreaSeries;
    auto* upper = new QLineSeries(area);
    auto* lower = new QLineSeries(area);
    area->setUpperSeries(upper);
    area->setLowerSeries(lower);
    static const char* const names[] = {"Fenster 1", "Fenster 2", "Fenster 3"};
    area->setName(Q(app_._(names[k])));
    area->setPen(Qt::NoPen);
    area->setBrush(BandColours[k]);
    chart_->addSeries(area);
    series_.bands[k] = area;
  }
  series_.adc = new QLineSeries;
  series_.adc->setName(QStringLiteral("ADC"));
  series_.adc->setPen(QPen(QColor(200, 30, 30), 2));
  series_.adcRefStart = new QLineSeries;
  series_.adcRefStart->setName(QStringLiteral("ADC_RefStart"));
  series_.adcRefStart->setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
  series_.dac = new QLineSeries;
  series_.dac->setName(Q(app_._("DAC-Ausgang [V]")));
  series_.dac->setPen(QPen(QColor(128, 0, 160), 1));
  for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(series_.adc),
                             static_cast<QAbstractSeries*>(series_.adcRefStart),
                             static_cast<QAbstractSeries*>(series_.dac)})
    chart_->addSeries(s);

  timeAxis_ = new QValueAxis;
  timeAxis_->setTitleText(Q(app_._("Zeit [s]")));
  timeAxis_->setLabelFormat(QStringLiteral("%.0f"));
  adcAxis_ = new QValueAxis;
  adcAxis_->setTitleText(QStringLiteral("ADC"));
  adcAxis_->setLabelFormat(QStringLiteral("%.0f"));
  dacAxis_ = new QValueAxis;
  dacAxis_->setTitleText(Q(app_._("DAC-Ausgang [V]")));
  dacAxis_->setLabelFormat(QStringLiteral("%.1f"));
  chart_->addAxis(timeAxis_, Qt::AlignBottom);
  chart_->addAxis(adcAxis_, Qt::AlignLeft);
  chart_->addAxis(dacAxis_, Qt::AlignRight);
  for (QAbstractSeries* s : chart_->series()) {
    s->attachAxis(timeAxis_);
    s->attachAxis(s == series_.dac ? dacAxis_ : adcAxis_);
  }

  // The strip: each bit in a lane of its own, low when clear and high when set, drawn on the
  // main chart's time scale. Only the lines and their names are drawn, on the window's own
  // background: the plot area is moved under the main chart's, and Qt draws a chart's
  // background, plot box and grid where its own layout put them, which would leave an empty
  // box beside the lines.
  strip_ = new QChart;
  strip_->legend()->hide();
  strip_->setAnimationOptions(QChart::NoAnimation);
  strip_->setBackgroundVisible(false);
  strip_->setPlotAreaBackgroundVisible(false);
  series_.output = new QLineSeries;
  series_.output->setName(Q(app_._("Schaltausgang Q")));
  series_.output->setPen(QPen(QColor(31, 119, 180), 2));
  series_.sensorError = new QLineSeries;
  series_.sensorError->setName(Q(app_._("Sensorfehler")));
  series_.sensorError->setPen(QPen(QColor(220, 0, 0), 2));
  strip_->addSeries(series_.output);
  strip_->addSeries(series_.sensorError);
  stripTimeAxis_ = new QValueAxis;
  stripTimeAxis_->setLabelsVisible(false);
  stripTimeAxis_->setLineVisible(false);
  stripTimeAxis_->setGridLineVisible(false);
  laneAxis_ = new QValueAxis;
  laneAxis_->setRange(OutputLane - LaneRoom, ErrorLane + BitHeight + LaneRoom);
  laneAxis_->setLabelsVisible(false);
  laneAxis_->setLineVisible(false);
  laneAxis_->setGridLineVisible(false);
  strip_->addAxis(stripTimeAxis_, Qt::AlignBottom);
  strip_->addAxis(laneAxis_, Qt::AlignLeft);
  for (QAbstractSeries* s : strip_->series()) {
    s->attachAxis(stripTimeAxis_);
    s->attachAxis(laneAxis_);
  }
  // Each lane named by its series, in the series' colour.
  const QLineSeries* const laneSeries[2] = {series_.output, series_.sensorError};
  for (std::size_t k = 0; k < 2; ++k) {
    laneNames_[k] = new QGraphicsSimpleTextItem(laneSeries[k]->name(), strip_);
    laneNames_[k]->setBrush(laneSeries[k]->pen().color().darker(130));
  }
  // The strip's time runs under the main chart's: the same left and right edge, whichever of
  // the two is laid out last.
  connect(chart_, &QChart::plotAreaChanged, this, [this] { AlignStrip(); });
  connect(strip_, &QChart::geometryChanged, this, [this] { AlignStrip(); });
  connect(strip_, &QChart::plotAreaChanged, this, [this] { PlaceLaneNames(); });
}

std::pair<double, double> ChartWindow::LaneLevels(std::size_t lane) {
  const double base = lane == 0 ? OutputLane : ErrorLane;
  return {base, base + BitHeight};
}

void ChartWindow::AlignStrip() {
  const QRectF area = chart_->plotArea();
  const double height = strip_->size().height() - 2 * StripMargin;
  if (height <= 0 || area.width() <= 0) return;
  const QRectF wanted(area.left(), StripMargin, area.width(), height);
  if (strip_->plotArea() != wanted) strip_->setPlotArea(wanted);
  PlaceLaneNames();
}

void ChartWindow::PlaceLaneNames() {
  const QRectF area = strip_->plotArea();
  const double low = laneAxis_->min();
  const double range = laneAxis_->max() - low;
  const double lanes[2] = {OutputLane, ErrorLane};
  for (std::size_t k = 0; k < 2; ++k) {
    const double middle = lanes[k] + BitHeight / 2;
    const double y = area.bottom() - (middle - low) / range * area.height();
    const QRectF text = laneNames_[k]->boundingRect();
    laneNames_[k]->setPos(area.left() + 6, y - text.height() / 2);
  }
}

void ChartWindow::BuildControls() {
  view_ = new PointerChartView(chart_, [this](double seconds) { ShowValuesAt(seconds); });
  view_->setRenderHint(QPainter::Antialiasing, false);
  auto* stripView = new QChartView(strip_);
  stripView->setFixedHeight(120);

  autoscaleBox_ = new QCheckBox(Q(app_._("Autoskalierung")));
  autoscaleBox_->setToolTip(Q(app_._("Achsen dem Verlauf anpassen statt ADC 0..1023 und 0..10 V")));
  connect(autoscaleBox_, &QCheckBox::toggled, this, [this](bool on) { SetAutoscale(on); });

  pauseButton_ = new QPushButton(Q(app_._("Anhalten")));
  pauseButton_->setCheckable(true);
  pauseButton_->setToolTip(Q(app_._("Anzeige anhalten; die Aufzeichnung läuft weiter")));
  connect(pauseButton_, &QPushButton::toggled, this, [this](bool on) { SetPaused(on); });

  spanBox_ = new QComboBox;
  spanBox_->setToolTip(Q(app_._("Gezeigte Zeitspanne")));
  for (Millis span : ChartSpans()) spanBox_->addItem(Q(SpanText(span)), QVariant::fromValue(span));
  spanBox_->setCurrentIndex(spanBox_->findData(QVariant::fromValue(history_.span())));
  connect(spanBox_, &QComboBox::currentIndexChanged, this,
          [this](int index) { SetSpan(spanBox_->itemData(index).value<Millis>()); });

  recordButton_ = new QPushButton(Q(app_._("Aufzeichnen...")));
  recordButton_->setCheckable(true);
  recordButton_->setToolTip(
      Q(app_._("Jede Auslesung mit Zeitstempel in eine CSV-Datei schreiben")));
  connect(recordButton_, &QPushButton::clicked, this, [this](bool on) { RecordClicked(on); });
  recordLine_ = new QLabel;
  pointer_ = new QLabel;
  pointer_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* controls = new QHBoxLayout;
  controls->addWidget(autoscaleBox_);
  controls->addWidget(pauseButton_);
  controls->addWidget(new QLabel(Q(app_._("Zeitspanne:"))));
  controls->addWidget(spanBox_);
  controls->addStretch();
  controls->addWidget(recordLine_);
  controls->addWidget(recordButton_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(view_, 1);
  layout->addWidget(stripView);
  layout->addWidget(pointer_);
}

void ChartWindow::ShowAndRaise() {
  show();
  raise();
  activateWindow();
}

void ChartWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Rebuild();
}

bool ChartWindow::Drawing() const {
  return !paused_ && isVisible();
}

double ChartWindow::Seconds(Millis t) const {
  return static_cast<double>(t - origin_) / 1000.0;
}

void ChartWindow::Add(const ChartSample& sample) {
  if (!haveOrigin_) {
    origin_ = sample.t;
    haveOrigin_ = true;
  }
  history_.Add(sample);
  if (recorder_.isOpen() && !recorder_.Write(sample)) {
    recorder_.Close();
    recordButton_->setChecked(false);
    recordLine_->setText(Q(app_._("Aufzeichnung abgebrochen: Datei nicht beschreibbar !")));
  }
  if (!Drawing()) return;
  Append(sample);
  DropBefore(Seconds(history_.samples().front().t));
  Rescale();
}

void ChartWindow::Append(const ChartSample& s) {
  const double x = Seconds(s.t);
  series_.adc->append(x, s.adc);
  series_.adcRefStart->append(x, s.adcRefStart);
  series_.dac->append(x, s.dacVolts());
  for (std::size_t k = 0; k < 3; ++k) {
    const auto [low, high] = BandBounds(s.bands[k]);
    series_.bands[k]->lowerSeries()->append(x, low);
    series_.bands[k]->upperSeries()->append(x, high);
  }
  AppendStep(*series_.output, x, Lane(OutputLane, s.output()));
  AppendStep(*series_.sensorError, x, Lane(ErrorLane, s.sensorError()));
}

void ChartWindow::DropBefore(double seconds) {
  for (QXYSeries* s :
       {static_cast<QXYSeries*>(series_.adc), static_cast<QXYSeries*>(series_.adcRefStart),
        static_cast<QXYSeries*>(series_.dac), static_cast<QXYSeries*>(series_.output),
        static_cast<QXYSeries*>(series_.sensorError)})
    RemoveBefore(*s, seconds);
  for (QAreaSeries* band : series_.bands) {
    RemoveBefore(*band->lowerSeries(), seconds);
    RemoveBefore(*band->upperSeries(), seconds);
  }
}

void ChartWindow::Rebuild() {
  if (!Drawing()) return;
  QList<QPointF> adc, ref, dac, output, error;
  QList<QPointF> lows[3], highs[3];
  for (const ChartSample& s : history_.samples()) {
    const double x = Seconds(s.t);
    adc.append({x, static_cast<double>(s.adc)});
    ref.append({x, static_cast<double>(s.adcRefStart)});
    dac.append({x, s.dacVolts()});
    for (std::size_t k = 0; k < 3; ++k) {
      const auto [low, high] = BandBounds(s.bands[k]);
      lows[k].append({x, low});
      highs[k].append({x, high});
    }
    const double q = Lane(OutputLane, s.output());
    const double e = Lane(ErrorLane, s.sensorError());
    if (!output.isEmpty() && output.constLast().y() != q)
      output.append({x, output.constLast().y()});
    output.append({x, q});
    if (!error.isEmpty() && error.constLast().y() != e) error.append({x, error.constLast().y()});
    error.append({x, e});
  }
  series_.adc->replace(adc);
  series_.adcRefStart->replace(ref);
  series_.dac->replace(dac);
  for (std::size_t k = 0; k < 3; ++k) {
    series_.bands[k]->lowerSeries()->replace(lows[k]);
    series_.bands[k]->upperSeries()->replace(highs[k]);
  }
  series_.output->replace(output);
  series_.sensorError->replace(error);
  Rescale();
}

void ChartWindow::Rescale() {
  const double span = static_cast<double>(history_.span()) / 1000.0;
  const double newest = history_.empty() ? 0 : Seconds(history_.samples().back().t);
  const double right = std::max(newest, span);
  timeAxis_->setRange(right - span, right);
  stripTimeAxis_->setRange(right - span, right);
  if (!autoscale_ || history_.empty()) {
    adcAxis_->setRange(0, AdcFullScale);
    dacAxis_->setRange(0, DacFullScaleVolts);
    return;
  }
  // A little room above and below, and never narrower than a few counts or a tenth of a volt,
  // so that a steady signal does not fill the chart with noise.
  const ValueRange counts = history_.AdcRange();
  const double countMargin = std::max((counts.high - counts.low) * 0.05, 5.0);
  adcAxis_->setRange(counts.low - countMargin, counts.high + countMargin);
  const ValueRange volts = history_.DacRange();
  const double voltMargin = std::max((volts.high - volts.low) * 0.05, 0.1);
  dacAxis_->setRange(volts.low - voltMargin, volts.high + voltMargin);
}

void ChartWindow::SetPaused(bool paused) {
  paused_ = paused;
  if (pauseButton_->isChecked() != paused) pauseButton_->setChecked(paused);
  Rebuild();
}

void ChartWindow::SetSpan(Millis span) {
  history_.SetSpan(span);
  const int index = spanBox_->findData(QVariant::fromValue(history_.span()));
  if (index >= 0 && index != spanBox_->currentIndex()) spanBox_->setCurrentIndex(index);
  Rebuild();
  Rescale();
}

void ChartWindow::SetAutoscale(bool on) {
  autoscale_ = on;
  if (autoscaleBox_->isChecked() != on) autoscaleBox_->setChecked(on);
  Rescale();
}

bool ChartWindow::StartRecording(const std::filesystem::path& file) {
  const CsvOrigin origin{app_.link.Time().Now(), std::chrono::system_clock::now()};
  if (!recorder_.Open(file, origin)) {
    recordButton_->setChecked(false);
    recordLine_->clear();
    return false;
  }
  recordButton_->setChecked(true);
  recordLine_->setText(Q(Format(app_._("Aufzeichnung in %s"), {file.filename().string()})));
  recordLine_->setToolTip(Q(file.string()));
  return true;
}

void ChartWindow::StopRecording() {
  recorder_.Close();
  recordButton_->setChecked(false);
  if (!recorder_.file().empty())
    recordLine_->setText(Q(Format(app_._("%lld Auslesungen in %s aufgezeichnet"),
                                  {recorder_.lines(), recorder_.file().filename().string()})));
}

void ChartWindow::RecordClicked(bool on) {
  if (!on) {
    StopRecording();
    return;
  }
  recordButton_->setChecked(false);  // until a file is chosen and open
  const FileDialog dialog("dlgSaveCsv", app_._("CSV-Dateien (*.csv)|*.csv"), "csv", false);
  const std::optional<std::string> file = app_.host.SaveFileDialog(dialog);
  if (!file) return;
  if (!StartRecording(*file))
    app_.host.Inform(Format(app_._("Die Datei %s kann nicht geschrieben werden !"), {*file}));
}

void ChartWindow::ShowValuesAt(double seconds) {
  const Millis t = origin_ + static_cast<Millis>(seconds * 1000.0);
  const ChartSample* s = history_.Nearest(t);
  if (!s) {
    pointer_->clear();
    return;
  }
  pointer_->setText(Q(Format(
      app_._("%.1f s: ADC %d, ADC_RefStart %d, DAC %d (%.2fV), Fenster %d, Q %d, Sensorfehler %d"),
      {Seconds(s->t), static_cast<long long>(s->adc), static_cast<long long>(s->adcRefStart),
       static_cast<long long>(s->dac), s->dacVolts(), static_cast<long long>(s->window()),
       static_cast<long long>(s->output() ? 1 : 0),
       static_cast<long long>(s->sensorError() ? 1 : 0)})));
}

}  // namespace tq58
