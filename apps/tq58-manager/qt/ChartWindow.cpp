/*
 * Takes in each read-out, files it in the shared history, writes it to an open CSV recording and
 * hands it to the plot while the window is visible and not paused. The history is the source the
 * plot is refilled from: after a pause, a hidden spell or a change of span, Rebuild shows its
 * samples anew. The setters for pause, span and autoscale and their controls drive each other, and
 * a setter touches its control only when the two differ, which ends the round trip. Construction
 * has a fixed order: origin, then plot, then the controls whose signals reach the plot.
 */
#include "qt/ChartWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <utility>

#include "model/Controls.h"
#include "tq58/Format.h"
#include "qt/ChartPlot.h"

namespace tq58 {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The division drops any remainder: 30'000 gives "30 s", 60'000 gives "1 min", and 90'000 would
// read "1 min" as well.
std::string SpanText(Millis span) {
  return span < 60'000 ? std::to_string(span / 1000) + " s"
                       : std::to_string(span / 60'000) + " min";
}

}  // namespace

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
}

ChartWindow::~ChartWindow() = default;

void ChartWindow::BuildChart() {
  ChartPlot::Names names;
  static const char* const bands[] = {"Fenster 1", "Fenster 2", "Fenster 3"};
  for (std::size_t k = 0; k < 3; ++k) names.bands[k] = Q(app_._(bands[k]));
  names.adc = QStringLiteral("ADC");
  names.adcRefStart = QStringLiteral("ADC_RefStart");
  names.dac = Q(app_._("DAC-Ausgang [V]"));
  names.time = Q(app_._("Zeit [s]"));
  names.output = Q(app_._("Schaltausgang Q"));
  names.sensorError = Q(app_._("Sensorfehler"));
  plot_ = new ChartPlot(std::move(names), [this](double seconds) { ShowValuesAt(seconds); });
  plot_->SetOrigin(origin_);
  plot_->SetSpan(history_.span());
}

void ChartWindow::BuildControls() {
  autoscaleBox_ = new QCheckBox(Q(app_._("Autoskalierung")));
  autoscaleBox_->setToolTip(Q(app_._("Achsen dem Verlauf anpassen statt ADC 0..1023 und 0..10 V")));
  connect(autoscaleBox_, &QCheckBox::toggled, this, [this](bool on) { SetAutoscale(on); });

  pauseButton_ = new QPushButton(Q(app_._("Anhalten")));
  pauseButton_->setCheckable(true);
  pauseButton_->setToolTip(Q(app_._("Anzeige anhalten; die Aufzeichnung läuft weiter")));
  connect(pauseButton_, &QPushButton::toggled, this, [this](bool on) { SetPaused(on); });

  spanBox_ = new QComboBox;
  spanBox_->setToolTip(Q(app_._("Gezeigte Zeitspanne")));
  // The box is filled and preselected before the signal is connected, so building it does not call
  // SetSpan. A span that is not among the choices gives index -1 and leaves the box without a
  // selection.
  for (Millis span : ChartSpans()) spanBox_->addItem(Q(SpanText(span)), QVariant::fromValue(span));
  spanBox_->setCurrentIndex(spanBox_->findData(QVariant::fromValue(history_.span())));
  connect(spanBox_, &QComboBox::currentIndexChanged, this,
          [this](int index) { SetSpan(spanBox_->itemData(index).value<Millis>()); });

  recordButton_ = new QPushButton(Q(app_._("Aufzeichnen...")));
  recordButton_->setCheckable(true);
  recordButton_->setToolTip(
      Q(app_._("Jede Auslesung mit Zeitstempel in eine CSV-Datei schreiben")));
  // Unlike toggled, clicked is not emitted by setChecked, so the code below can set the button's
  // state without starting or stopping a recording.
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

  // The layout makes this window the parent of the widgets created without one, so they are
  // deleted along with it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(plot_, 1);
  layout->addWidget(pointer_);
}

void ChartWindow::ShowAndRaise() {
  show();
  raise();
  activateWindow();
}

void ChartWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The widget already counts as visible here, so Rebuild does draw and brings in the samples that
  // came while it was hidden.
  Rebuild();
}

bool ChartWindow::Drawing() const {
  return !paused_ && isVisible();
}

double ChartWindow::Seconds(Millis t) const {
  return static_cast<double>(t - origin_) / 1000.0;
}

void ChartWindow::Add(const ChartSample& sample) {
  // The origin is set once, before the plot gets its first sample, and nothing here moves it
  // afterwards, so times on the axis do not shift.
  if (!haveOrigin_) {
    origin_ = sample.t;
    haveOrigin_ = true;
    plot_->SetOrigin(origin_);
  }
  history_.Add(sample);
  // A failed write ends the recording on the spot, while the history and the chart still get this
  // sample and the following ones.
  if (recorder_.isOpen() && !recorder_.Write(sample)) {
    recorder_.Close();
    recordButton_->setChecked(false);
    recordLine_->setText(Q(app_._("Aufzeichnung abgebrochen: Datei nicht beschreibbar !")));
  }
  if (Drawing()) plot_->Add(sample);
}

void ChartWindow::Rebuild() {
  if (Drawing()) plot_->Show(history_.samples());
}

// The flag is set before the button because setChecked emits toggled, which calls this method
// again; that inner call finds the two equal and goes no deeper. On pausing, Rebuild does nothing
// and the plot keeps its picture.
void ChartWindow::SetPaused(bool paused) {
  paused_ = paused;
  if (pauseButton_->isChecked() != paused) pauseButton_->setChecked(paused);
  Rebuild();
}

void ChartWindow::SetSpan(Millis span) {
  history_.SetSpan(span);
  // The span is read back from the history, so box and plot follow what it holds. Moving the box
  // re-enters SetSpan through its signal, but by then the index matches.
  const int index = spanBox_->findData(QVariant::fromValue(history_.span()));
  if (index >= 0 && index != spanBox_->currentIndex()) spanBox_->setCurrentIndex(index);
  plot_->SetSpan(history_.span());
  Rebuild();
}

void ChartWindow::SetAutoscale(bool on) {
  if (autoscaleBox_->isChecked() != on) autoscaleBox_->setChecked(on);
  plot_->SetAutoscale(on);
}

bool ChartWindow::StartRecording(const std::filesystem::path& file) {
  const CsvOrigin origin{app_.device.clock().Now(), std::chrono::system_clock::now()};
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
  // File name and line count are read after Close, so the recorder has to keep them beyond it.
  // Without a file name the line keeps its text.
  if (!recorder_.file().empty())
    recordLine_->setText(Q(Format(app_._("%lld Auslesungen in %s aufgezeichnet"),
                                  {recorder_.lines(), recorder_.file().filename().string()})));
}

void ChartWindow::RecordClicked(bool on) {
  if (!on) {
    StopRecording();
    return;
  }
  // The click has already checked the button. Undoing that first means a cancelled dialog needs no
  // clean-up; StartRecording checks it again on success.
  recordButton_->setChecked(false);  // until a file is chosen and open
  const FileDialog dialog("dlgSaveCsv", app_._("CSV-Dateien (*.csv)|*.csv"), "csv", false);
  const std::optional<std::string> file = app_.host.SaveFileDialog(dialog);
  if (!file) return;
  if (!StartRecording(*file))
    app_.host.Inform(Format(app_._("Die Datei %s kann nicht geschrieben werden !"), {*file}));
}

void ChartWindow::ShowValuesAt(double seconds) {
  // The inverse of Seconds, cut to whole milliseconds: with an origin of 5000, 2.5 s gives 7500.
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
