#include "tq58/Events.h"

#include <array>

#include "tq58/SetupFields.h"

namespace tq58 {

namespace {

struct ArgConverter {
  const Catalogue& catalogue;
  FormatArg operator()(long long v) const { return v; }
  FormatArg operator()(double v) const { return v; }
  FormatArg operator()(const std::string& v) const { return v; }
  FormatArg operator()(const Msgid& v) const { return catalogue.Lookup(v.text); }
};

bool SameArg(const LogArg& a, const LogArg& b) {
  if (a.index() != b.index()) return false;
  if (const Msgid* m = std::get_if<Msgid>(&a)) return m->text == std::get<Msgid>(b).text;
  if (const std::string* s = std::get_if<std::string>(&a)) return *s == std::get<std::string>(b);
  if (const long long* i = std::get_if<long long>(&a)) return *i == std::get<long long>(b);
  return std::get<double>(a) == std::get<double>(b);
}

// The cells a field's value is made of.
bool FieldCovers(const SetupField& field, std::size_t n) {
  const auto first = static_cast<std::size_t>(field.cell);
  return n == first || (field.width == SetupField::Width::Word && n == first + 1);
}

}  // namespace

bool LogLine::operator==(const LogLine& other) const {
  if (text != other.text || translated != other.translated || args.size() != other.args.size())
    return false;
  for (std::size_t i = 0; i < args.size(); ++i)
    if (!SameArg(args[i], other.args[i])) return false;
  return true;
}

std::string Render(const LogLine& line, const Catalogue& catalogue) {
  const std::string text = line.translated ? catalogue.Lookup(line.text) : line.text;
  if (line.args.empty()) return text;
  std::vector<FormatArg> args;
  args.reserve(line.args.size());
  for (const LogArg& arg : line.args) args.push_back(std::visit(ArgConverter{catalogue}, arg));
  return Format(text, args);
}

const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::PortSearch: return "port search";
    case Operation::Connect: return "connect";
    case Operation::Disconnect: return "disconnect";
    case Operation::Version: return "version";
    case Operation::ReadOut: return "read-out";
    case Operation::Transfer: return "transfer";
    case Operation::Calibration: return "calibration";
    case Operation::Adjustment: return "adjustment";
    case Operation::CellRead: return "cell read";
    case Operation::CellWrite: return "cell write";
    case Operation::Counter: return "update counter";
    case Operation::IdTransfer: return "ID transfer";
    case Operation::Update: return "firmware update";
  }
  return "?";
}

const char* FailureKindName(Failure::Kind kind) {
  switch (kind) {
    case Failure::Kind::NoAdapter: return "no-adapter";
    case Failure::Kind::AdapterLost: return "adapter-lost";
    case Failure::Kind::NoAnswer: return "no-answer";
    case Failure::Kind::BadChecksum: return "bad-checksum";
    case Failure::Kind::WrongAnswer: return "wrong-answer";
    case Failure::Kind::ReadBackFailed: return "read-back-failed";
    case Failure::Kind::Mismatch: return "mismatch";
    case Failure::Kind::NotBackedUp: return "not-backed-up";
    case Failure::Kind::Refused: return "refused";
    case Failure::Kind::BadFile: return "bad-file";
  }
  return "?";
}

std::vector<std::string> SetupDifference(const Catalogue& catalogue, const SetupCells& device,
                                         const SetupCells& planned) {
  std::vector<std::string> lines;
  std::array<bool, 32> shown{};
  for (const SetupField& field : SetupFields()) {
    const int from = FieldValue(field, device), to = FieldValue(field, planned);
    if (from == to) continue;
    lines.push_back(std::string(field.name) + ": " + catalogue.Lookup(field.text(from)) + " -> " +
                    catalogue.Lookup(field.text(to)));
    for (std::size_t n = 0; n < shown.size(); ++n)
      if (FieldCovers(field, n)) shown[n] = true;
  }
  // The cells the editor does not show go out with the values the image holds for them.
  for (std::size_t n = 0; n < shown.size(); ++n)
    if (!shown[n] && device[n] != planned[n])
      lines.push_back(Format(catalogue.Lookup("Zelle %d"), {static_cast<long long>(n)}) + ": " +
                      std::to_string(device[n]) + " -> " + std::to_string(planned[n]));
  return lines;
}

std::string RenderDetail(const Question& question, const Catalogue& catalogue) {
  if (question.reason) return Render(*question.reason, catalogue);
  if (!question.change) return std::string();
  const Question::SetupChange& change = *question.change;
  if (!change.deviceReadOut)
    return catalogue.Lookup("Das Gerät wurde noch nicht ausgelesen: die Änderungen sind unbekannt.");
  const std::vector<std::string> lines = SetupDifference(catalogue, change.device, change.planned);
  if (lines.empty()) return catalogue.Lookup("keine Änderung");
  std::string detail;
  for (const std::string& line : lines) detail += (detail.empty() ? "" : "\n") + line;
  return detail;
}

}  // namespace tq58
