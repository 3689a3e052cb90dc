/*
 * Gives a test its own uniquely named directory and whole-file reads and writes in binary, so that
 * bytes arrive unchanged.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace xqtest {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "xqtest.XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real name from here on.
    if (!::mkdtemp(&tmpl[0])) throw std::runtime_error("mkdtemp failed");
    m_strPath = tmpl + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_strPath, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
    std::filesystem::path full = std::filesystem::path(m_strPath) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full.string();
}

std::string TempDir::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace xqtest
