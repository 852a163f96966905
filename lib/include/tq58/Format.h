#pragma once
// printf-style formatting of the log's format texts, done by fmt: the C library's locale
// never reaches it, so "5.00V" keeps its point under a German system, whose C library writes
// "5,00". The results are printf's in the "C" locale.
//
// The formats may come from the message catalogue, which is outside input. A format that is
// malformed, asks for more arguments than it gets, meets an argument of another kind (%d with
// a text, %s with a number) or uses a conversion outside the list below is shown as it stands,
// placeholders and all: a broken catalogue entry then shows up in the log as what it is, and
// nothing is ever read from an argument that is not there. Arguments beyond the format's
// conversions are ignored, as printf does.
//
// Accepted: %d %i %u %o %x %X, those with the length l or ll, %c, %f %F %e %E %g %G, %s and
// %%; the flags '-', '+', ' ', '#', '0'; width and precision as digits up to 999.
// Refused: '*' and positional ("%1$d") arguments, other lengths (h, hh, j, z, t, L), %a (fmt
// hands it to the C library, which writes the locale's decimal comma), %p and %n, and '#'
// with %g or %G (fmt keeps a zero after the point that printf drops: "2.0" for "2.").
// One departure from printf: the width and the precision of %s count UTF-8 characters, not
// bytes, so that "%.1s" of "Ärger" gives "Ä" instead of half of it.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tq58 {

using FormatArg = std::variant<long long, double, std::string>;

std::string Format(std::string_view format, const std::vector<FormatArg>& args);

}  // namespace tq58
