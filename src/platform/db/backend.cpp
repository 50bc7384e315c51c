/*
 * Holds what every backend format shares: name lookup, one table index space spanning user tables
 * and then system tables, and the choice of backend for a data source. OpenDataSource sends server
 * addresses to OpenServer and "-" to delimited text read from standard input. Anything else is
 * converted from CP936 to UTF-8 and passed to OpenDatabaseFile, which picks SQLite, Access or
 * delimited text from the file's first bytes and then its name.
 */
#include "platform/db/backend.h"

#include "platform/db/database_error.h"
#include "platform/db/delimited_text.h"
#include "platform/db/jet_header.h"
#include "platform/db/server_address.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/translations.h"
#include "platform/text/cp936.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace db {

void RaiseMissingTable(const std::string& name) {
    throw EDatabaseError(rtl::TrMessage("db",
                                        "Cannot find the input table or query '%1'. Make sure it "
                                        "exists and that its name is spelled correctly.",
                                        {name}));
}

// Two passes let an exact match win even when an earlier name differs only in case: for names
// {"ID", "id"}, looking up "id" gives 1, not 0.
std::size_t FindName(const std::vector<std::string>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (rtl::SameText(names[i], name)) return i;
    return kNotFound;
}

// Indexes past the user tables count into the system list; with 3 user tables, index 4 is system
// table 1.
const std::string& Backend::TableName(std::size_t table) const {
    const std::vector<std::string>& user = TableNames();
    if (table < user.size()) return user[table];
    const std::vector<std::string>& system = SystemTableNames();
    if (table - user.size() < system.size()) return system[table - user.size()];
    throw EDatabaseError("table index out of range");
}

std::size_t Backend::FindTable(std::string_view name) const {
    const std::size_t user = FindName(TableNames(), name);
    if (user != kNotFound) return user;
    const std::size_t system = FindName(SystemTableNames(), name);
    return system == kNotFound ? kNotFound : TableNames().size() + system;
}

std::unique_ptr<Backend> OpenDatabaseFile(const std::string& utf8Path,
                                          const std::string& displayName, bool hasPassword,
                                          const std::string& password) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(utf8Path, ec))
        throw EDatabaseError(rtl::TrMessage("db", "Could not find file '%1'.", {displayName}));
    std::ifstream in(utf8Path, std::ios::binary);
    if (!in) throw EDatabaseError(rtl::TrMessage("db", "Could not open file '%1'.", {displayName}));
    // Only the first 32 bytes are read. For a shorter file, sig is only as long as what was read,
    // so the size check below guards the comparison.
    char head[32] = {};
    in.read(head, sizeof head);
    const std::string_view sig(head, static_cast<std::size_t>(in.gcount()));
    in.close();

    // sizeof counts the terminating NUL, so all 16 bytes, the NUL included, must match.
    static const char kSqliteMagic[] = "SQLite format 3"; // with its NUL: 16 bytes
    if (sig.size() >= sizeof kSqliteMagic &&
        std::memcmp(sig.data(), kSqliteMagic, sizeof kSqliteMagic) == 0)
        return OpenSqliteFile(utf8Path, displayName);
    // Content is tried before the name, so a SQLite or Access file is recognised whatever its
    // extension. Only an unrecognised file falls back to the .csv/.tsv/.tab/.txt test.
    if (jet::HasJetSignature(sig))
        return OpenAccessFile(utf8Path, displayName, hasPassword, password);
    if (IsDelimitedTextName(utf8Path)) {
        std::ifstream text(utf8Path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(text)),
                                std::istreambuf_iterator<char>());
        if (text.bad())
            throw EDatabaseError(rtl::TrMessage("db", "Could not read file '%1'.", {displayName}));
        // The table takes the file name without its directory or extension, converted back to
        // CP936 like every other name.
        const std::string table =
            text::Utf8ToCp936(std::filesystem::path(utf8Path).stem().string());
        return OpenDelimitedText(bytes, table, displayName, DelimiterForName(utf8Path));
    }
    throw EDatabaseError(rtl::TrMessage("db",
                                        "Unrecognized database format '%1': it is neither an "
                                        "Access nor a SQLite database, nor a text table (.csv, "
                                        ".tsv, .txt)",
                                        {displayName}));
}

std::unique_ptr<Backend> OpenDataSource(const std::string& source, bool hasPassword,
                                        const std::string& password) {
    if (IsServerAddress(source)) return OpenServer(source, hasPassword, password);
    if (source == "-") {
        std::string bytes;
        char buffer[65536];
        // Standard input is read to its end in 64 KiB pieces, once. Delimiter 0 lets the header
        // line choose the delimiter.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
            bytes.append(buffer, n);
        if (std::ferror(stdin))
            throw EDatabaseError(rtl::TrMessage("db", "Could not read standard input."));
        return OpenDelimitedText(bytes, "stdin", "stdin", 0);
    }
    // The program hands over CP936; the file system takes UTF-8.
    return OpenDatabaseFile(text::Cp936ToUtf8(source), source, hasPassword, password);
}

} // namespace db
