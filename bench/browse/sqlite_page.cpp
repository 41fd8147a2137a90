// bench_browse_sqlite DB: walks the name index of the data benchmark's table
// (bench/data) from the first name to the last as a browser pages through
// it: one screen of 20 rows per step, each step a keyset query that starts
// after the last name shown (no OFFSET), every column of every row read.
// Prints the rows seen and the seconds of the walk.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kScreenRows = 20;

[[noreturn]] void Fail(sqlite3* db, const char* what) {
    std::fprintf(stderr, "bench_browse_sqlite: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_browse_sqlite DB\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) Fail(db, argv[1]);
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "SELECT rowid, name, amount, day FROM recs INDEXED BY recs_name WHERE name > ? "
        "ORDER BY name LIMIT 20";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) Fail(db, sql);
    auto start = std::chrono::steady_clock::now();
    std::string last;
    long rows = 0;
    double sum = 0;
    for (;;) {
        sqlite3_bind_text(st, 1, last.c_str(), -1, SQLITE_TRANSIENT);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++n;
            sum += double(sqlite3_column_int64(st, 0)) + sqlite3_column_double(st, 2);
            last = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            if (!sqlite3_column_text(st, 3)) Fail(db, "day");
        }
        sqlite3_reset(st);
        rows += n;
        if (n < kScreenRows) break;
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::printf("%ld %.6f %.0f\n", rows, secs, sum > 0 ? 1.0 : 0.0);
    return 0;
}
