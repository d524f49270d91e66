#pragma once
// The embedded store: one SQLite database in a folder the host locks against a second process.
// WAL mode with full syncs, so that a committed card survives a kill; secure_delete and a WAL
// checkpoint after each removal, so that a deleted photo does not linger in free pages.

#include <memory>
#include <string>

#include "host/card_store.h"

namespace xmas::host {

// Opens (creating the folder and database if missing) DIR/cards.sqlite; std::runtime_error when
// another process holds the folder or the database cannot be opened. `asHost`: the folder is
// locked while the store is open, so that no second host serves from it; the operator's
// `remove` opens it beside a running host (SQLite's own locks keep the two apart).
std::unique_ptr<CardStore> openSqliteStore(const std::string& folder, bool asHost = true);

}  // namespace xmas::host
