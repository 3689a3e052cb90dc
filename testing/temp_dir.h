// A per-test temporary directory, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace xqtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_strPath; }  // ends in "/"
    // Writes `content` to Path() + relative (creating directories) and returns the full path.
    std::string Write(const std::string& relative, const std::string& content) const;
    static std::string Read(const std::string& path);

private:
    std::string m_strPath;
};

}  // namespace xqtest
