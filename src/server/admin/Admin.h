#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

namespace tess::server {

class Database;

// `tessaroo-server admin ...`: each subcommand is one transaction, and prints JSON (one document) on
// success. The operator's name (--as, or $USER) goes into the audit log with every change.
class Admin {
public:
    // Adds the subcommands to `admin`; `database` is called once a subcommand runs.
    static void AddCommands(CLI::App& admin, std::function<Database&()> database, std::ostream& out);
};

}  // namespace tess::server
