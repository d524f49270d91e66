/*
 * Keeps cards in PostgreSQL through libpq. The constructor opens a connection, brings the schema
 * up to date on it and starts the pool with it. After that the card operations go through run(),
 * which takes a pooled connection or opens one, executes a single statement with binary parameters
 * and results, and returns the connection if it still works. The mutex guards only the pool, so
 * threads run their statements side by side on separate connections. A removed card leaves its id
 * in a second table, which is how find() tells deleted from unknown.
 */
#include "host/postgres_store.h"

#include <libpq-fe.h>

#include <array>
#include <ctime>
#include <mutex>
#include <optional>
#include <vector>

namespace xmas::host {

namespace {

// Any fixed number, the same in every host: the key of the lock under which the schema moves.
constexpr int64_t SCHEMA_LOCK = 0x786d6173636172;  // "xmascar"

// Each step brings the schema from the version before it to its own number (index + 1).
constexpr std::array<const char*, 1> MIGRATIONS = {
    R"(CREATE TABLE cards (
         id text PRIMARY KEY,
         greeting text NOT NULL,
         sender text NOT NULL,
         picture bytea,
         preview bytea NOT NULL,
         key_digest bytea NOT NULL,
         created bigint NOT NULL,
         bytes bigint NOT NULL);
       CREATE INDEX cards_by_age ON cards (created);
       CREATE TABLE removed (id text PRIMARY KEY, removed bigint NOT NULL);)",
};

struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;
struct ConnectionFree {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnectionFree>;

int64_t bigEndian(const char* bytes) {
  uint64_t v = 0;
  // Without the cast a byte from 0x80 up could be negative and overwrite the higher bytes with
  // ones. The bytes 0,0,0,0,0,0,1,2 give 258.
  for (int i = 0; i < 8; ++i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return static_cast<int64_t>(v);
}

std::string bigEndianBytes(int64_t value) {
  std::string out(8, '\0');
  // Filled from the last byte back, the low byte first: 258 ends in 1, 2, the order bigEndian
  // reads.
  for (int i = 7; i >= 0; --i, value >>= 8)
    out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
  return out;
}

// Parameters in binary: text as its bytes, bigint as 8 bytes big-endian, bytea as it is.
struct Parameters {
  // An empty optional stands for SQL NULL. The strings are owned here, so the pointers run()
  // passes to libpq stay valid during the call.
  std::vector<std::optional<std::string>> values;
  Parameters& add(std::string_view v) {
    values.emplace_back(std::string(v));
    return *this;
  }
  Parameters& number(int64_t v) {
    values.emplace_back(bigEndianBytes(v));
    return *this;
  }
  Parameters& null() {
    values.emplace_back(std::nullopt);
    return *this;
  }
};

class PostgresStore final : public CardStore {
 public:
  explicit PostgresStore(std::string conninfo) : conninfo_(std::move(conninfo)) {
    Connection c = connect();
    migrate(c.get());
    pool_.push_back(std::move(c));
  }

  void add(const StoredCard& card, int64_t storeLimitBytes) override {
    // This size is both stored in the row and checked against the limit, so the sum of the bytes
    // column is what the limit measures.
    const int64_t bytes =
        static_cast<int64_t>(card.words.greeting.size() + card.words.from.size() +
                             (card.picture ? card.picture->size() : 0) + card.preview.size() +
                             card.keyDigest.size() + card.id.size());
    Parameters p;
    // The order of these calls must match $1 to $9 in the statement below.
    p.add(card.id).add(card.words.greeting).add(card.words.from);
    if (card.picture)
      p.add(*card.picture);
    else
      p.null();
    p.add(card.preview)
        .add(card.keyDigest)
        .number(card.createdSeconds)
        .number(bytes)
        .number(storeLimitBytes);
    // The limit checked in the same statement; hosts adding at once may pass it by a card.
    const Result r = run(
        "INSERT INTO cards (id, greeting, sender, picture, preview, key_digest, created, bytes) "
        "SELECT $1::text, $2::text, $3::text, $4::bytea, $5::bytea, $6::bytea, $7::bigint, "
        "$8::bigint WHERE (SELECT COALESCE(SUM(bytes), 0) FROM cards) + $8::bigint <= $9::bigint",
        p);
    // PQcmdTuples gives the row count as text. With 900 bytes stored, a limit of 1000 and a card
    // of 150, the WHERE is false, no row goes in and the count is "0". An id already present is
    // another case: the primary key fails the statement and run() throws StoreFault.
    if (std::string_view(PQcmdTuples(r.get())) != "1")
      throw StoreFull("the store's limit is reached");
  }

  Lookup find(std::string_view id, CardPart part, StoredCard& out) override {
    // Only the asked-for part is fetched, always as column 4; the other large fields of `out` are
    // left as they were. The column name comes from these literals, while the id travels as a
    // parameter.
    const char* column = part == CardPart::Picture     ? ", picture"
                         : part == CardPart::Preview   ? ", preview"
                         : part == CardPart::KeyDigest ? ", key_digest"
                                                       : "";
    const std::string sql = std::string("SELECT greeting, sender, created, picture IS NOT NULL") +
                            column + " FROM cards WHERE id = $1::text";
    const Result r = run(sql.c_str(), Parameters().add(id));
    if (PQntuples(r.get()) == 1) {
      auto value = [&r](int column) {
        return std::string(PQgetvalue(r.get(), 0, column),
                           static_cast<std::size_t>(PQgetlength(r.get(), 0, column)));
      };
      out.id = std::string(id);
      out.words.greeting = value(0);
      out.words.from = value(1);
      out.createdSeconds = bigEndian(PQgetvalue(r.get(), 0, 2));
      out.hasPicture = PQgetvalue(r.get(), 0, 3)[0] != 0;  // a boolean in binary: one byte
      if (part == CardPart::Picture) {
        if (PQgetisnull(r.get(), 0, 4))
          out.picture.reset();
        else
          out.picture = value(4);
      }
      if (part == CardPart::Preview) out.preview = value(4);
      if (part == CardPart::KeyDigest) out.keyDigest = value(4);
      return Lookup::Found;
    }
    // Looking in cards first matters: remove() moves an id in one statement, so a card removed
    // between the two queries is found here and reported as deleted.
    const Result gone = run("SELECT 1 FROM removed WHERE id = $1::text", Parameters().add(id));
    return PQntuples(gone.get()) == 1 ? Lookup::Deleted : Lookup::Unknown;
  }

  bool remove(std::string_view id) override {
    // Deleting the card and recording its id are one statement, so both happen or neither does. An
    // id that is not in cards deletes and records nothing, and the result is false.
    const Result r =
        run("WITH gone AS (DELETE FROM cards WHERE id = $1::text RETURNING id) "
            "INSERT INTO removed (id, removed) SELECT id, $2::bigint FROM gone "
            "ON CONFLICT (id) DO NOTHING RETURNING id",
            Parameters().add(id).number(static_cast<int64_t>(std::time(nullptr))));
    return PQntuples(r.get()) == 1;
  }

  int removeOlderThan(int64_t cutoffSeconds) override {
    // The comparison is strict: a card created exactly at the cutoff stays. The result counts the
    // ids newly recorded as removed.
    const Result r =
        run("WITH gone AS (DELETE FROM cards WHERE created < $1::bigint RETURNING id) "
            "INSERT INTO removed (id, removed) SELECT id, $2::bigint FROM gone "
            "ON CONFLICT (id) DO NOTHING RETURNING id",
            Parameters().number(cutoffSeconds).number(static_cast<int64_t>(std::time(nullptr))));
    return PQntuples(r.get());
  }

  bool answers() override {
    try {
      run("SELECT 1", Parameters());
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  int64_t storedBytes() override {
    // SUM over bigint yields numeric, whose binary form is not 8 bytes; the cast back makes it
    // readable by bigEndian. COALESCE turns the NULL of an empty table into 0.
    const Result r = run("SELECT COALESCE(SUM(bytes), 0)::bigint FROM cards", Parameters());
    return bigEndian(PQgetvalue(r.get(), 0, 0));
  }

 private:
  Connection connect() {
    // A failed attempt still returns an object that needs PQfinish, which the owner sees to when
    // the throw below unwinds; null means that libpq had no memory for it.
    Connection c(PQconnectdb(conninfo_.c_str()));
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
      throw StoreFault(std::string("PostgreSQL: ") +
                       (c ? PQerrorMessage(c.get()) : "out of memory"));
    return c;
  }

  static void plain(PGconn* c, const char* sql) {
    // PQexec accepts several statements in one string, as the migration step has; PQexecParams,
    // used in run(), takes only one.
    const Result r(PQexec(c, sql));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
      throw StoreFault(std::string("PostgreSQL: ") + PQerrorMessage(c));
  }

  static int schemaVersion(PGconn* c) {
    const Result r(PQexec(c, "SELECT version FROM xmascard_schema"));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
      throw StoreFault(std::string("PostgreSQL: ") + PQerrorMessage(c));
    // -1 marks a table without a row yet, apart from version 0. PQexec returns values as text,
    // hence atoi rather than bigEndian.
    return PQntuples(r.get()) == 0 ? -1 : std::atoi(PQgetvalue(r.get(), 0, 0));
  }

  // Under the advisory lock, each step in its own transaction with the version it reaches.
  static void migrate(PGconn* c) {
    // The lock belongs to the session, so it holds across the transactions below and must be
    // released explicitly: this connection goes on into the pool. A second host starting now waits
    // here, then reads the version the first one reached.
    plain(c, ("SELECT pg_advisory_lock(" + std::to_string(SCHEMA_LOCK) + ")").c_str());
    try {
      plain(c, "CREATE TABLE IF NOT EXISTS xmascard_schema (version integer NOT NULL)");
      int version = schemaVersion(c);
      if (version < 0) {
        plain(c, "INSERT INTO xmascard_schema (version) VALUES (0)");
        version = 0;
      }
      if (version > static_cast<int>(MIGRATIONS.size()))
        throw StoreFault("the database's schema is newer than this host (version " +
                         std::to_string(version) + ")");
      // From version 0 step 1 runs MIGRATIONS[0]; at version 1 the loop has nothing to do.
      for (int next = version + 1; next <= static_cast<int>(MIGRATIONS.size()); ++next) {
        // PostgreSQL rolls back table creation too, so a failed step leaves neither its tables nor
        // its version number behind.
        plain(c, "BEGIN");
        try {
          plain(c, MIGRATIONS[static_cast<std::size_t>(next - 1)]);
          plain(c, ("UPDATE xmascard_schema SET version = " + std::to_string(next)).c_str());
          plain(c, "COMMIT");
        } catch (...) {
          plain(c, "ROLLBACK");
          throw;
        }
      }
    } catch (...) {
      // Called directly and not through plain(), so a failing unlock cannot throw and replace the
      // error being passed on.
      PQclear(
          PQexec(c, ("SELECT pg_advisory_unlock(" + std::to_string(SCHEMA_LOCK) + ")").c_str()));
      throw;
    }
    plain(c, ("SELECT pg_advisory_unlock(" + std::to_string(SCHEMA_LOCK) + ")").c_str());
  }

  Result run(const char* sql, const Parameters& p) {
    Connection c = take();
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const auto& v : p.values) {
      values.push_back(v ? v->data() : nullptr);
      lengths.push_back(v ? static_cast<int>(v->size()) : 0);
      formats.push_back(1);
    }
    // The null argument leaves parameter types to the server, which the casts in the SQL settle;
    // the last 1 asks for results in binary, the form the callers decode.
    Result r(PQexecParams(c.get(), sql, static_cast<int>(values.size()), nullptr, values.data(),
                          lengths.data(), formats.data(), 1));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) {
      give(std::move(c));
      return r;
    }
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    // The message is copied before the connection goes back, since its text lives in the
    // connection and another thread may take that at once. `state` points into r, which lasts to
    // the end of the function.
    const std::string message = PQerrorMessage(c.get());
    if (PQstatus(c.get()) == CONNECTION_OK) give(std::move(c));  // else dropped: a new one next
    // Class 53 is "insufficient resources": 53100 a full disk.
    if (state && std::string_view(state).starts_with("53"))
      throw StoreFull("PostgreSQL: " + message);
    throw StoreFault("PostgreSQL: " + message);
  }

  Connection take() {
    {
      std::lock_guard lock(mutex_);
      if (!pool_.empty()) {
        Connection c = std::move(pool_.back());
        pool_.pop_back();
        return c;
      }
    }
    // Connecting happens outside the lock, so a slow server does not hold up threads that return
    // or take pooled connections.
    return connect();
  }

  void give(Connection c) {
    std::lock_guard lock(mutex_);
    pool_.push_back(std::move(c));
  }

  std::string conninfo_;
  std::mutex mutex_;
  // Idle connections only; one in use is owned by the run() call that took it.
  std::vector<Connection> pool_;
};

}  // namespace

std::unique_ptr<CardStore> openPostgresStore(const std::string& conninfo) {
  try {
    return std::make_unique<PostgresStore>(conninfo);
  } catch (const StoreFault& e) {
    // Turns a connection or migration failure at opening into a plain runtime_error that says what
    // could not be used.
    throw std::runtime_error(std::string("cannot use the database: ") + e.what());
  }
}

}  // namespace xmas::host
