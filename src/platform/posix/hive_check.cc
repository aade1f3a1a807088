/*
 * Tests an SQLite file in stages, from its page structure to the links between its rows, and stops
 * at the first failure with a message in the caller's string. Queries go through one helper that
 * returns rows as text, so each check is a string comparison. A second function builds a sound
 * database with an unrelated schema.
 */
#include "platform/posix/hive_check.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace dezodi::platform {
namespace {

struct ConnectionCloser {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Every row's first column as text, joined by newlines.
bool QueryText(sqlite3* connection, const char* sql, std::string* text, std::string* problem) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(connection, sql, -1, &raw, nullptr) != SQLITE_OK) {
    *problem = std::string(sql) + ": " + sqlite3_errmsg(connection);
    return false;
  }
  // Owns the statement from here on, so both later returns finalize it.
  Statement statement(raw);
  text->clear();
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const unsigned char* column = sqlite3_column_text(statement.get(), 0);
    if (!text->empty()) text->push_back('\n');
    // Copied at once, because SQLite's pointer is valid only until the next step; a null pointer
    // stands for SQL NULL.
    text->append(column ? reinterpret_cast<const char*>(column) : "NULL");
  }
  // The loop also ends on an error or a lock timeout, when the rows gathered may be incomplete.
  if (rc != SQLITE_DONE) {
    *problem = std::string(sql) + ": " + sqlite3_errmsg(connection);
    return false;
  }
  return true;
}

}  // namespace

bool CheckHiveFile(const std::string& path, std::string* problem) {
  sqlite3* raw = nullptr;
  // Read and write, never create: a hive left by a killed writer may need
  // its log replayed before it can be read.
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // Owned before the result is tested, since SQLite usually hands back a handle that must be
  // closed even when opening fails.
  Connection connection(raw);
  if (rc != SQLITE_OK) {
    *problem = "cannot open " + path + ": " + sqlite3_errstr(rc);
    return false;
  }
  sqlite3_busy_timeout(connection.get(), 10000);

  std::string text;
  if (!QueryText(connection.get(), "PRAGMA integrity_check", &text, problem)) return false;
  if (text != "ok") {
    *problem = path + ": integrity check: " + text;
    return false;
  }
  if (!QueryText(connection.get(), "SELECT count(*) FROM sqlite_master", &text, problem))
    return false;
  // A database without any schema passes; the queries below would fail on its missing tables.
  if (text == "0") return true;
  // Only the row with id 1 may lack a parent. A key 7 whose parent is 3, with no row 3, counts as
  // one.
  if (!QueryText(connection.get(),
                 "SELECT count(*) FROM keys k WHERE k.id <> 1 AND NOT EXISTS"
                 " (SELECT 1 FROM keys p WHERE p.id = k.parent)",
                 &text, problem))
    return false;
  if (text != "0") {
    *problem = path + ": keys without a parent: " + text;
    return false;
  }
  if (!QueryText(connection.get(),
                 "SELECT count(*) FROM vals v WHERE NOT EXISTS"
                 " (SELECT 1 FROM keys k WHERE k.id = v.key)",
                 &text, problem))
    return false;
  if (text != "0") {
    *problem = path + ": values without a key: " + text;
    return false;
  }
  return true;
}

// Its file passes the integrity check above but has no keys table, so CheckHiveFile fails at the
// parent query.
bool WriteForeignDatabase(const std::string& path) {
  std::remove(path.c_str());
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection connection(raw);
  if (rc != SQLITE_OK) return false;
  return sqlite3_exec(connection.get(),
                      "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);"
                      "INSERT INTO notes(text) VALUES('not a registry');",
                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace dezodi::platform
