// xqscript info: the installation the tool works with: the root and where it came from, the
// settings files found, the tables and their sizes, the command catalogue.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue.h"
#include "install_root.h"
#include "tool.h"

namespace xqscript {
namespace {

// The settings files below the root (xqplatform/xqconfig.h).
const char* const kSettingsFiles[] = {"conf/orb.cfg", "conf/ems.cfg", "conf/usercfg.ini"};

// 1 gives "1 byte"; 0 and larger numbers take the plural.
std::string Bytes(std::uintmax_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Every regular file below the tables directory, relative to the root, sorted.
std::vector<std::string> TableFiles(const std::string& root) {
    std::vector<std::string> files;
    std::error_code ec;
    const std::filesystem::path dir = root + NSXQ_util::kRootTablesDir;
    // Passing ec keeps a missing or unreadable directory from throwing: the iterator then starts
    // at its end and the list comes back empty. A failure while advancing also ends the walk and
    // leaves what was found so far.
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(std::filesystem::relative(it->path(), root, ec).string());
    // Directory iteration has no specified order; sorting makes the output repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// A missing settings file, table or catalogue is reported as a line of output, so the exit code is
// kExitOk whatever is found.
int RunInfo() {
    const std::string root = NSXQ_util::GetORBRootPath();
    std::cout << "root: " << root << " (" << RootOrigin() << ")\n";
    if (!RootAsked())
        for (const auto& place : NSXQ_util::GetDefaultRootCandidates()) std::cout << "  tried: " << place << "\n";
    for (const char* file : kSettingsFiles)
        std::cout << "settings: " << file << (RootHolds(file) ? " found" : " missing") << "\n";

    // Made before the listing, since Result() supplies the remark on the enumeration file's line;
    // 0 means loaded.
    NSXQ_script::XQScriptEnumMgr::Loader tables;
    const std::string enumFile = NSXQ_script::XQScriptEnumMgr::kDefaultEnumFile;
    std::vector<std::string> files = TableFiles(root);
    if (files.empty()) std::cout << "tables: none below " << root << NSXQ_util::kRootTablesDir << "\n";
    for (const auto& file : files) {
        std::error_code ec;
        // With the ec overload, a file that vanished after the walk shows as "size unknown"
        // instead of throwing.
        std::uintmax_t size = std::filesystem::file_size(root + file, ec);
        std::cout << "table: " << file << ", " << (ec ? std::string("size unknown") : Bytes(size));
        if (file == enumFile) std::cout << (tables.Result() == 0 ? ", loaded" : ", refused by the loader");
        std::cout << "\n";
    }
    // The loop names only files that exist, so an absent enumeration file needs its own line.
    if (std::find(files.begin(), files.end(), enumFile) == files.end())
        std::cout << "table: " << enumFile << " (missing)\n";

    LoadCatalogue();
    std::cout << "catalogue: " << kCatalogueFile;
    if (HaveCatalogue())
        std::cout << ", " << CatalogueSize() << " command" << (CatalogueSize() == 1 ? "" : "s") << "\n";
    else std::cout << " (missing: every command name is accepted)\n";
    return kExitOk;
}

}  // namespace

void AddInfoCommand(CLI::App& app, int& exitCode) {
    CLI::App* sub = app.add_subcommand("info", "Show the installation root, settings files, tables and catalogue");
    // exitCode is captured by reference and written when the parser runs the callback, so the
    // caller's variable must outlive the parse.
    sub->callback([&exitCode] { exitCode = RunInfo(); });
}

}  // namespace xqscript
