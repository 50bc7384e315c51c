#pragma once
// Database servers named where a database file would be:
//   postgresql://[user@]host[:port][/database][?option=value&...]
//   mysql://[user@]host[:port][/database][?option=value&...]   (also mariadb://)
//   odbc://[user@]DSN
// A host in brackets is an IPv6 address; a PostgreSQL host that is a folder
// (percent-encoded, "%2Frun%2Fpostgresql", or given as ?host=/run/postgresql)
// is the folder of the server's Unix socket. The password never goes into
// the address: it comes from the password box or --password, and so stays
// out of the path box, the settings and the command history.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace db {

enum class TServerKind { PostgreSQL, MySQL, ODBC };

struct TServerAddress {
    TServerKind Kind = TServerKind::PostgreSQL;
    std::string User;                                         // UTF-8; empty: the driver's default
    std::string Host;                                         // UTF-8; the DSN for ODBC
    int Port = -1;                                            // -1: the driver's default
    std::string Database;                                     // UTF-8
    std::vector<std::pair<std::string, std::string>> Options; // driver options, in order
};

// Whether `source` (a path box text or --db value) names a server rather than
// a file: it starts with one of the schemes above, in any letter case.
bool IsServerAddress(std::string_view source);

// Raises EDatabaseError (CP936 text) for an address that cannot be used,
// saying what is wrong: an unknown scheme, a password in the address, a bad
// port, a bad percent escape, no host or DSN.
TServerAddress ParseServerAddress(std::string_view utf8Address);

// The kind's name for messages ("PostgreSQL").
const char* ServerKindName(TServerKind kind);

} // namespace db
