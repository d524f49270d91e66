#pragma once
// The store for more than one host process: PostgreSQL through libpq. The schema is made or
// brought up to date when a host starts, under an advisory lock, so that hosts starting
// together do it once.

#include <memory>
#include <string>

#include "host/card_store.h"

namespace xmas::host {

// `conninfo` is libpq's (key=value or a URI); its password, if any, comes from the password
// file. std::runtime_error when the database cannot be reached (the string is not repeated).
std::unique_ptr<CardStore> openPostgresStore(const std::string& conninfo);

}  // namespace xmas::host
