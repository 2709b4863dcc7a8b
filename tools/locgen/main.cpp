// Builds a translation database (table "Locale") from tab-separated text sources.
// Each source line: Italiano<TAB>Inglese<TAB>Spagnolo<TAB>Francese; '#' starts a
// comment line; "\t", "\n" and "\\" stand for a tab, a new line and a backslash.
#include <cstdio>
#include <fstream>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

static std::string unescape(const std::string &s)
{
    // A backslash before any other character just drops away, so "\#" gives "#"; a lone backslash
    // at the end of the text is kept.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

static std::vector<std::string> splitTabs(const std::string &line)
{
    // Splits at the raw tabs first and unescapes each piece afterwards, so an escaped "\t" stays
    // inside its column. Even an empty line yields one field, which is why main can read f[0]
    // unchecked.
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        f.push_back(unescape(line.substr(start, tab == std::string::npos ? tab : tab - start)));
        if (tab == std::string::npos)
            return f;
        start = tab + 1;
    }
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: locgen OUT.loc [SOURCE.tsv ...]\n");
        return 2;
    }
    const std::vector<std::string> languages = {"Italiano", "Inglese", "Spagnolo", "Francese"};
    std::map<std::string, std::vector<std::string>> rows;
    for (int a = 2; a < argc; ++a) {
        std::ifstream in(argv[a]);
        if (!in) {
            std::fprintf(stderr, "locgen: cannot read %s\n", argv[a]);
            return 1;
        }
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Tested before unescaping: an Italian text that must begin with '#' can be written
            // "\#".
            if (line.empty() || line[0] == '#')
                continue;
            std::vector<std::string> f = splitTabs(line);
            if (f.size() > languages.size() || f[0].empty()) {
                std::fprintf(stderr, "%s:%d: expected at most %zu columns and an Italian text\n",
                             argv[a], number, languages.size());
                return 1;
            }
            // A line with two columns becomes four, the last two empty, so that short and full
            // lines compare alike below and every placeholder of the insert gets a value.
            f.resize(languages.size());
            auto [it, added] = rows.emplace(f[0], f);
            // A repeated Italian text passes when all its columns agree; a difference stops the
            // run while the old database is still untouched.
            if (!added && it->second != f) {
                std::fprintf(stderr, "%s:%d: \"%s\" is translated differently elsewhere\n",
                             argv[a], number, f[0].c_str());
                return 1;
            }
        }
    }
    // The old file goes only once all sources have been read without error. Left in place, its
    // Locale table would make the create below fail.
    std::remove(argv[1]);
    sqlite3 *db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) {
        std::fprintf(stderr, "locgen: cannot create %s\n", argv[1]);
        return 1;
    }
    std::string create = "create table Locale (";
    for (size_t i = 0; i < languages.size(); ++i)
        create += (i ? ", " : "") + languages[i] + " char(255)";
    // The begin leaves a transaction open across the inserts, so the rows are committed together
    // and not one by one.
    create += "); create index indice ON Locale (Italiano); begin;";
    int rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "insert into Locale values (?,?,?,?)", -1, &st, nullptr);
    for (const auto &[key, f] : rows) {
        if (rc != SQLITE_OK)
            break;
        for (size_t i = 0; i < f.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), f[i].c_str(), int(f[i].size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        std::fprintf(stderr, "locgen: %s\n", sqlite3_errmsg(db));
    // Closing with the transaction still open rolls it back; the file is then removed too, so a
    // failed insert leaves no partial database.
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        std::remove(argv[1]);
    return rc == SQLITE_OK ? 0 : 1;
}
