/*
 * Keeps cards in one SQLite file and their total size in memory. Writes, the removal by age and
 * the probe share one connection under mutex_; each card is added or removed in a transaction of
 * its own, and the total changes only after the commit. Lookups borrow a read-only connection from
 * a pool and do not take that mutex. A removal leaves the card's id in a second table, which is
 * how a lookup tells a deleted card from an unknown one.
 */
#include "host/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace xmas::host {

namespace {

// Run at each open, so every statement has to bear repeating. `bytes` records the size counted
// when the card was added, so that its removal subtracts the same number.
constexpr const char* SCHEMA = R"(
CREATE TABLE IF NOT EXISTS cards (
  id TEXT PRIMARY KEY,
  greeting TEXT NOT NULL,
  sender TEXT NOT NULL,
  picture BLOB,
  preview BLOB NOT NULL,
  key_digest BLOB NOT NULL,
  created INTEGER NOT NULL,
  bytes INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS cards_by_age ON cards (created);
CREATE TABLE IF NOT EXISTS removed (id TEXT PRIMARY KEY, removed INTEGER NOT NULL);
PRAGMA user_version = 1;
)";

bool isFull(int code) {
  // Extended result codes keep the primary code in their low byte, so the mask recognises them
  // too.
  return (code & 0xFF) == SQLITE_FULL;
}

// One prepared statement, reset when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
      throw StoreFault(std::string("SQLite: ") + sqlite3_errmsg(db));
  }
  // Finalizing also ends a read that was not stepped to its end, such as the one in find(), which
  // stops at the first row.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1, columns from 0. SQLITE_TRANSIENT makes SQLite take its own copy, so
  // the caller's buffer need not last until step().
  Statement& text(int at, std::string_view value) {
    sqlite3_bind_text(statement_, at, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  Statement& blob(int at, std::string_view value) {
    sqlite3_bind_blob(statement_, at, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  Statement& null(int at) {
    sqlite3_bind_null(statement_, at);
    return *this;
  }
  Statement& integer(int at, int64_t value) {
    sqlite3_bind_int64(statement_, at, value);
    return *this;
  }
  // True while there is a row; the code of a failed step is thrown.
  bool step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    if (isFull(code)) throw StoreFull(sqlite3_errmsg(db_));
    throw StoreFault(std::string("SQLite: ") + sqlite3_errmsg(db_));
  }
  std::string column(int at) const {
    // A blob of length zero comes back as a null pointer, just as NULL does; columnIsNull() tells
    // the two apart. The size is asked second because fetching the data may convert the value.
    const void* data = sqlite3_column_blob(statement_, at);
    const int size = sqlite3_column_bytes(statement_, at);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                : std::string();
  }
  bool columnIsNull(int at) const { return sqlite3_column_type(statement_, at) == SQLITE_NULL; }
  int64_t columnInteger(int at) const { return sqlite3_column_int64(statement_, at); }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

class SqliteStore final : public CardStore {
 public:
  SqliteStore(const std::string& folder, bool asHost) {
    std::filesystem::create_directories(folder);
    if (asHost) {
      // The lock goes with the open descriptor, not with the file's existence: it ends when the
      // destructor closes it or the process dies, and a lock file left behind blocks nobody.
      // O_CLOEXEC keeps an executed program from inheriting it.
      lockFd_ = ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (lockFd_ < 0)
        throw std::runtime_error(folder + ": cannot open its lock file: " + std::strerror(errno));
      if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0)
        throw std::runtime_error(folder + ": another xmascard-host is using this folder");
    }
    path_ = folder + "/cards.sqlite";
    const std::string& path = path_;
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
      throw std::runtime_error(path + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open"));
    // Another process may be writing, as when the operator removes a card; SQLite then retries for
    // up to five seconds before it reports the database busy.
    sqlite3_busy_timeout(db_, 5000);
    execute("PRAGMA journal_mode = WAL");
    // A commit is on the disk when it returns: an answered card survives a power cut too.
    execute("PRAGMA synchronous = FULL");
    execute("PRAGMA secure_delete = ON");
    execute(SCHEMA);
    // SUM over no rows is NULL, hence the COALESCE. From here on add() and removeLocked() keep the
    // total.
    Statement sum(db_, "SELECT COALESCE(SUM(bytes), 0) FROM cards");
    sum.step();
    storedBytes_ = sum.columnInteger(0);
  }
  ~SqliteStore() override {
    // The lock file is closed last, so that another host cannot take the folder while this one
    // still has the database open.
    for (sqlite3* r : readers_) sqlite3_close_v2(r);
    sqlite3_close_v2(db_);
    if (lockFd_ >= 0) ::close(lockFd_);
  }

  void add(const StoredCard& card, int64_t storeLimitBytes) override {
    const int64_t bytes = cardBytes(card);
    std::lock_guard lock(mutex_);
    // The limit itself may be reached: with 900 bytes stored and a limit of 1000, a card of 100
    // goes in and one of 101 is refused.
    if (storedBytes_ + bytes > storeLimitBytes) throw StoreFull("the store's limit is reached");
    try {
      // IMMEDIATE takes the write lock now, so any wait for another writer happens before the work
      // and not halfway through it.
      execute("BEGIN IMMEDIATE");
      Statement insert(db_,
                       "INSERT INTO cards (id, greeting, sender, picture, preview, key_digest, "
                       "created, bytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
      insert.text(1, card.id).text(2, card.words.greeting).text(3, card.words.from);
      if (card.picture)
        insert.blob(4, *card.picture);
      else
        insert.null(4);
      insert.blob(5, card.preview).blob(6, card.keyDigest).integer(7, card.createdSeconds);
      insert.integer(8, bytes);
      insert.step();
      execute("COMMIT");
    } catch (...) {
      // Unwinding has already finalized the statement. The rollback's own result is ignored, since
      // there is nothing to undo if BEGIN failed, and the first error is the one the caller needs.
      // A duplicate id also ends here, through the primary key.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    storedBytes_ += bytes;
  }

  Lookup find(std::string_view id, CardPart part, StoredCard& out) override {
    const char* sql = nullptr;
    // One query for each part, so that reading the words does not fetch the picture. Columns 0 to
    // 3 are the same in all of them and the part asked for is column 4.
    switch (part) {
      case CardPart::Words:
        sql = "SELECT greeting, sender, created, picture IS NOT NULL FROM cards WHERE id = ?";
        break;
      case CardPart::Picture:
        sql =
            "SELECT greeting, sender, created, picture IS NOT NULL, picture FROM cards WHERE id = "
            "?";
        break;
      case CardPart::Preview:
        sql =
            "SELECT greeting, sender, created, picture IS NOT NULL, preview FROM cards WHERE id = "
            "?";
        break;
      case CardPart::KeyDigest:
        sql =
            "SELECT greeting, sender, created, picture IS NOT NULL, key_digest FROM cards WHERE id "
            "= ?";
        break;
    }
    // Must be declared before the statements: they are destroyed in reverse order, so both are
    // finalized before the connection returns to the pool for another thread.
    Reader reader(*this);
    Statement select(reader.db, sql);
    select.text(1, id);
    if (select.step()) {
      // Parts that were not asked for keep whatever the caller had in `out`.
      out.id = std::string(id);
      out.words.greeting = select.column(0);
      out.words.from = select.column(1);
      out.createdSeconds = select.columnInteger(2);
      out.hasPicture = select.columnInteger(3) != 0;
      if (part == CardPart::Picture) {
        if (select.columnIsNull(4))
          out.picture.reset();
        else
          out.picture = select.column(4);
      }
      if (part == CardPart::Preview) out.preview = select.column(4);
      if (part == CardPart::KeyDigest) out.keyDigest = select.column(4);
      return Lookup::Found;
    }
    Statement removed(reader.db, "SELECT 1 FROM removed WHERE id = ?");
    removed.text(1, id);
    return removed.step() ? Lookup::Deleted : Lookup::Unknown;
  }

  bool remove(std::string_view id) override {
    std::lock_guard lock(mutex_);
    const int64_t freed = removeLocked(id, time(nullptr));
    if (freed < 0) return false;
    checkpoint();
    return true;
  }

  int removeOlderThan(int64_t cutoffSeconds) override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> old;
    {
      // The ids are gathered first and the statement finalized at the end of this block, so the
      // deletions do not run under an open read of the same table.
      Statement select(db_, "SELECT id FROM cards WHERE created < ?");
      select.integer(1, cutoffSeconds);
      while (select.step()) old.push_back(select.column(0));
    }
    // Each card has its own transaction: if one fails, those before it stay removed. The log is
    // emptied once, after the last.
    for (const std::string& id : old) removeLocked(id, time(nullptr));
    if (!old.empty()) checkpoint();
    return static_cast<int>(old.size());
  }

  bool answers() override {
    std::lock_guard lock(mutex_);
    try {
      // A real table is queried, so a database that is open but cannot be read counts as not
      // answering.
      Statement probe(db_, "SELECT COUNT(*) FROM removed WHERE id = ''");
      probe.step();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  int64_t storedBytes() override {
    std::lock_guard lock(mutex_);
    return storedBytes_;
  }

 private:
  // Lookups read on connections of their own: in WAL mode they need not wait for a commit's
  // sync to the disk, which holds the writing connection.
  struct Reader {
    explicit Reader(SqliteStore& store) : store(store) {
      {
        // Held only while the pool is touched; a new connection is opened after its release, so
        // other lookups do not wait for that.
        std::lock_guard lock(store.readersLock_);
        if (!store.readers_.empty()) {
          db = store.readers_.back();
          store.readers_.pop_back();
          return;
        }
      }
      // SQLite's own mutex can be left out because a connection belongs to one Reader at a time.
      if (sqlite3_open_v2(store.path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                          nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. The close is
        // needed here because a constructor that throws gets no destructor call.
        const std::string message = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        throw StoreFault("SQLite: " + message);
      }
      sqlite3_busy_timeout(db, 5000);
    }
    ~Reader() {
      std::lock_guard lock(store.readersLock_);
      // Connections are kept for reuse, so the pool grows to the largest number of lookups that
      // ran at once.
      store.readers_.push_back(db);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    SqliteStore& store;
    sqlite3* db = nullptr;
  };

  static int64_t cardBytes(const StoredCard& card) {
    return static_cast<int64_t>(card.words.greeting.size() + card.words.from.size() +
                                (card.picture ? card.picture->size() : 0) + card.preview.size() +
                                card.keyDigest.size() + card.id.size());
  }

  // The card's bytes freed, or -1 when there was none.
  int64_t removeLocked(std::string_view id, int64_t now) {
    try {
      // The caller holds mutex_. An unknown id commits an empty transaction and returns -1, which
      // leaves the total alone.
      execute("BEGIN IMMEDIATE");
      int64_t bytes = -1;
      {
        Statement select(db_, "SELECT bytes FROM cards WHERE id = ?");
        select.text(1, id);
        if (select.step()) bytes = select.columnInteger(0);
      }
      if (bytes >= 0) {
        Statement erase(db_, "DELETE FROM cards WHERE id = ?");
        erase.text(1, id).step();
        // OR IGNORE keeps the first removal time when the id is already marked.
        Statement mark(db_, "INSERT OR IGNORE INTO removed (id, removed) VALUES (?, ?)");
        mark.text(1, id).integer(2, now).step();
      }
      execute("COMMIT");
      if (bytes >= 0) storedBytes_ -= bytes;
      return bytes;
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // The WAL's pages copied into the database and the WAL emptied: with secure_delete the
  // removed card's pages were zeroed in the database, and no old copy stays in the log.
  void checkpoint() {
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  }

  void execute(const char* sql) {
    char* message = nullptr;
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (code == SQLITE_OK) return;
    // Copied before sqlite3_free releases the buffer; the code's general text serves when SQLite
    // gave no message.
    const std::string text = message ? message : sqlite3_errstr(code);
    sqlite3_free(message);
    if (isFull(code)) throw StoreFull(text);
    throw StoreFault("SQLite: " + text);
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  std::mutex readersLock_;
  std::vector<sqlite3*> readers_;
  int lockFd_ = -1;
  // Guards db_ and storedBytes_. A transaction belongs to the connection, so without it two
  // threads could mix their statements within one BEGIN and COMMIT.
  std::mutex mutex_;
  int64_t storedBytes_ = 0;
};

}  // namespace

std::unique_ptr<CardStore> openSqliteStore(const std::string& folder, bool asHost) {
  return std::make_unique<SqliteStore>(folder, asHost);
}

}  // namespace xmas::host
