#include "platform/db/server_address.h"

#include "platform/db/database_error.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/translations.h"
#include "platform/text/cp936.h"

namespace db {
namespace {

struct Scheme {
    const char* prefix;
    TServerKind kind;
};

// Two spellings share a kind. A prefix is matched whatever its letter case, and no prefix here
// begins another, so the order of entries does not change the result.
const Scheme kSchemes[] = {
    {"postgresql://", TServerKind::PostgreSQL},
    {"postgres://", TServerKind::PostgreSQL},
    {"mysql://", TServerKind::MySQL},
    {"mariadb://", TServerKind::MySQL},
    {"odbc://", TServerKind::ODBC},
};

const Scheme* SchemeOf(std::string_view source) {
    for (const Scheme& s : kSchemes) {
        const std::string_view prefix = s.prefix;
        // The size test keeps a source shorter than the prefix from being compared with a clipped
        // prefix.
        if (source.size() >= prefix.size() &&
            rtl::SameText(source.substr(0, prefix.size()), prefix))
            return &s;
    }
    return nullptr;
}

// `why` is engine text (from Why); the address comes as UTF-8.
[[noreturn]] void Refuse(std::string_view address, const std::string& why) {
    throw EDatabaseError(rtl::TrMessage("db", "The server address '%1' cannot be used: %2",
                                        {text::Utf8ToCp936(std::string(address)), why}));
}

// The reason is translated, and %1 in it is filled with utf8Part converted to CP936; it is empty
// when no part is given.
std::string Why(const char* reason, std::string_view utf8Part = {}) {
    return rtl::TrMessage("db", reason, {text::Utf8ToCp936(std::string(utf8Part))});
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(std::string_view address, std::string_view part) {
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '%') {
            out.push_back(part[i]);
            continue;
        }
        // An escape needs two characters after the '%'. A trailing "%2" gets high = -1 and is
        // refused. The low digit is read only once the high one is valid, so it never reads past
        // the end.
        const int high = i + 2 < part.size() ? HexDigit(part[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(part[i + 2]) : -1;
        if (low < 0) Refuse(address, Why("a '%' that starts no escape such as %2F"));
        // For example, "%2F" gives 2*16+15 = 47, which is '/'.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

} // namespace

bool IsServerAddress(std::string_view source) {
    return SchemeOf(source) != nullptr;
}

const char* ServerKindName(TServerKind kind) {
    switch (kind) {
    case TServerKind::PostgreSQL:
        return "PostgreSQL";
    case TServerKind::MySQL:
        return "MySQL";
    case TServerKind::ODBC:
        return "ODBC";
    }
    // Reached only by a value outside the enumerators above.
    return "";
}

TServerAddress ParseServerAddress(std::string_view address) {
    const Scheme* scheme = SchemeOf(address);
    if (!scheme) Refuse(address, Why("it starts with none of postgresql://, mysql:// and odbc://"));
    TServerAddress result;
    result.Kind = scheme->kind;
    std::string_view rest = address.substr(std::string_view(scheme->prefix).size());

    std::string_view query;
    // The query is split off first, so an '@' or '/' inside an option value does not move the user
    // or path split.
    if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    // The user is what stands before the last '@' (a DSN or host has none).
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = rest.substr(0, at);
        // A ':' in the user means user:password. A user name holding ':' must write it as %3A.
        if (user.find(':') != std::string_view::npos)
            Refuse(address, Why("it holds a password; give the password in the password "
                                "box or with --password instead"));
        result.User = PercentDecoded(address, user);
        rest = rest.substr(at + 1);
    }

    // For ODBC, everything after the user is the DSN, with no host, port or path split.
    if (result.Kind == TServerKind::ODBC) {
        if (!query.empty()) Refuse(address, Why("an ODBC data source takes no options"));
        result.Host = PercentDecoded(address, rest);
        if (result.Host.empty()) Refuse(address, Why("it names no ODBC data source (odbc://DSN)"));
        return result;
    }

    std::string_view path;
    if (const std::size_t slash = rest.find('/'); slash != std::string_view::npos) {
        path = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
    }
    std::string_view host = rest, port;
    // For example, "[::1]:5433" gives host "::1" and port "5433"; "[::1]" alone keeps the driver's
    // port.
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            Refuse(address, Why("an IPv6 address without its ']'"));
        host = rest.substr(1, close - 1);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') Refuse(address, Why("text after the IPv6 address"));
            port = after.substr(1);
        }
    } else if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    result.Host = PercentDecoded(address, host);
    // A trailing ':' with nothing after it is refused rather than ignored.
    if (!port.empty() || rest.ends_with(':')) {
        int value = 0;
        for (char c : port) {
            // Stopping once value passes 65535 keeps the int from overflowing. For "1000000",
            // 100000 is reached and the next digit gives -1, while "70000" ends at 70000 and fails
            // the range test below.
            if (c < '0' || c > '9' || value > 65535) {
                value = -1;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (port.empty() || value < 1 || value > 65535)
            Refuse(address, Why("the port '%1' is no number from 1 to 65535", port));
        result.Port = value;
    }
    // The test runs before decoding, so "%2F" is still allowed inside a database name.
    if (path.find('/') != std::string_view::npos)
        Refuse(address, Why("a database name holding '/'"));
    result.Database = PercentDecoded(address, path);

    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Empty pairs, as in "a=1&&b=2" or a trailing '&', are skipped.
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        // A value may be empty ("sslmode="), but a name may not.
        if (eq == std::string_view::npos || eq == 0)
            Refuse(address, Why("the option '%1' is not name=value", pair));
        std::string name = PercentDecoded(address, pair.substr(0, eq));
        std::string value = PercentDecoded(address, pair.substr(eq + 1));
        if (rtl::SameText(name, "password"))
            Refuse(address, Why("it holds a password; give the password in the password "
                                "box or with --password instead"));
        // libpq's own way of naming a socket folder.
        if (result.Kind == TServerKind::PostgreSQL && name == "host") {
            result.Host = std::move(value);
            continue;
        }
        // The port is only taken from host:port, which keeps Port a single checked number.
        if (result.Kind == TServerKind::PostgreSQL && name == "port") {
            Refuse(address, Why("give the port after the host (host:port)"));
        }
        result.Options.emplace_back(std::move(name), std::move(value));
    }
    // A PostgreSQL or ODBC result may reach here with an empty host, but MySQL needs one.
    if (result.Host.empty() && result.Kind == TServerKind::MySQL)
        Refuse(address, Why("it names no host (mysql://user@host/database)"));
    return result;
}

} // namespace db
