#pragma once
// The ID catalogue: a JSON file, chosen by the user, listing the device IDs that may be
// written into a device, each with a type text, a TK number and a legend, and one date text
// for the whole catalogue.
//
//   {"DATE": "2024-03", "IDS": [{"ID": 4660, "TYP": "TQ58-A", "TK": 5, "LEGENDE": "..."}]}
//
// Member names are matched exactly; of a name held twice, the first counts. Other members
// are ignored. A member of another JSON type than expected gives an empty text, or the
// number view cJSON keeps of it (0 for a text, 1 for true).

#include <cstdint>
#include <optional>
#include <string>

namespace tq58 {

struct CatalogueEntry {
  std::string type;      // "TYP"
  std::int32_t tk = -1;  // "TK"; a fresh entry is the preset of every lookup
  std::string legend;    // "LEGENDE"
  std::string date;      // "DATE" of the catalogue
};

// Looks id up in the catalogue file: 0 when an entry holds it, -1 otherwise. Only the fields
// whose members are there are overwritten, so the caller's preset stays for the others; the
// date is taken whether or not the ID is found, as long as the file parses. A file that
// cannot be read, a text that is no JSON, "IDS" missing or not an array: -1, and the entry
// is left as it was. The file is read into memory whole. No message of its own.
int LookupCatalogueId(const std::string& path, std::int32_t id, CatalogueEntry& entry);
// The same for the catalogue's text.
int LookupCatalogueText(const std::string& json, std::int32_t id, CatalogueEntry& entry);

// What makes a text no catalogue at all, as against a catalogue that does not hold an ID: it
// is no JSON (as the lookup parses it: what follows the value is not looked at), or it holds
// no list "IDS". Every client that is given a catalogue checks it so, before a device is
// touched, and says why with the line.
struct CatalogueFault {
  enum class Kind { NotJson, NoIdList };
  Kind kind = Kind::NotJson;
  // The line where the JSON stops making sense (1 for the first); 0 for the file as a whole.
  int line = 0;
};
std::optional<CatalogueFault> CheckCatalogueText(const std::string& json);
// The fault's reason, a message identifier.
const char* CatalogueFaultMessage(CatalogueFault::Kind kind);

}  // namespace tq58
