#pragma once
// A database's address as the user gives it: a libpq connection string, either a URI
// ("postgresql://user@host/db") or keyword=value pairs ("host=line3 dbname=records").

#include <string>
#include <string_view>

namespace tq58 {

// True when text names a database rather than a file: it begins with "postgresql://" or
// "postgres://".
bool IsDatabaseAddress(std::string_view text);

// The address to show: a password in it (the URI's "user:password@", a "password" parameter
// in its query, or a password=... pair) replaced by "***". Everything else stays as given.
std::string MaskedAddress(std::string_view address);

}  // namespace tq58
