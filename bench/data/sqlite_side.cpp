// bench_data_sqlite DB RECORDS append|index|seek|sum: the SQLite side of the
// data benchmark, one work item per run so that run.sh times each as a process
// like the velrun side. The data are those of the .prg programs beside this
// file: the same generator, the same names, amounts and dates.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The Park-Miller generator of the programs: its products stay below 2^53, so
// the programs compute it exactly in doubles.
constexpr int64_t kModulus = 2147483647;
constexpr int64_t kFactor = 16807;
constexpr int64_t kSeedRecords = 12345;
constexpr int64_t kSeedSeeks = 4242;
constexpr int kSeeks = 100000;
constexpr int kDaySpan = 3650;
// Days from 1 January 2000 to 1 January 2005, the date of the SUM.
constexpr int kSumAfterDays = 1827;

int64_t Next(int64_t s) {
    return s * kFactor % kModulus;
}

// Record i (1-based) is named by a permutation of the record numbers.
std::string Name(int64_t i) {
    char text[16];
    std::snprintf(text, sizeof text, "NM%lld",
                  static_cast<long long>(i * kFactor % kModulus + 1000000000));
    return text;
}

// 1 January 2000 plus days, as the ISO text SQLite's date functions read.
std::string IsoDate(int days) {
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    int64_t z = days + 10957 + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d));
    return text;
}

[[noreturn]] void Fail(sqlite3* db, const char* what) {
    std::fprintf(stderr, "bench_data_sqlite: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, sql);
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) Fail(db, sql);
    return st;
}

void Append(sqlite3* db, int64_t records) {
    Exec(db, "CREATE TABLE recs(name TEXT, amount REAL, day TEXT)");
    Exec(db, "BEGIN");
    sqlite3_stmt* st = Prepare(db, "INSERT INTO recs VALUES(?, ?, ?)");
    int64_t s = kSeedRecords;
    for (int64_t i = 1; i <= records; ++i) {
        s = Next(s);
        double amount = static_cast<double>(s % 10000000) / 100;
        s = Next(s);
        std::string name = Name(i), day = IsoDate(static_cast<int>(s % kDaySpan));
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 2, amount);
        sqlite3_bind_text(st, 3, day.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) Fail(db, "INSERT");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    std::printf("%lld\n", static_cast<long long>(records));
}

void Seek(sqlite3* db, int64_t records) {
    sqlite3_stmt* st = Prepare(db, "SELECT amount FROM recs WHERE name = ?");
    int64_t s = kSeedSeeks;
    int hits = 0;
    for (int k = 0; k < kSeeks; ++k) {
        s = Next(s);
        std::string name = Name(s % records + 1);
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) ++hits;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    std::printf("%d\n", hits);
}

void Sum(sqlite3* db) {
    sqlite3_stmt* st = Prepare(db, "SELECT SUM(amount) FROM recs WHERE day > ?");
    std::string after = IsoDate(kSumAfterDays);
    sqlite3_bind_text(st, 1, after.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_ROW) Fail(db, "SUM");
    std::printf("%.2f\n", sqlite3_column_double(st, 0));
    sqlite3_finalize(st);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_data_sqlite DB RECORDS append|index|seek|sum\n");
        return 2;
    }
    int64_t records = std::atoll(argv[2]);
    const char* work = argv[3];
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) Fail(db, argv[1]);
    if (std::strcmp(work, "append") == 0)
        Append(db, records);
    else if (std::strcmp(work, "index") == 0)
        Exec(db, "CREATE INDEX recs_name ON recs(name)");
    else if (std::strcmp(work, "seek") == 0)
        Seek(db, records);
    else if (std::strcmp(work, "sum") == 0)
        Sum(db);
    else
        Fail(nullptr, work);
    if (sqlite3_close(db) != SQLITE_OK) Fail(db, "close");
    return 0;
}
