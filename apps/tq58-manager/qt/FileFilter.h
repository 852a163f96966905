#pragma once
// File dialog filters are kept as "Description (*.ext)|*.ext|Other|*.x": pairs of a text
// and its patterns. Qt wants "Description (*.ext);;Other (*.x)".

#include <QString>
#include <string>

namespace tq58 {

// Every pair becomes "text (patterns)"; a pair without text is named by its patterns, and
// repeated pairs are offered once.
QString QtFileFilter(const std::string& filter);

}  // namespace tq58
