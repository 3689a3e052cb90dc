/*
 * Works out the root directory and the configuration paths below it, and looks up single settings.
 * ReadConfigValue scans a file itself, line by line, while OrbGetRegString and GetUserCfgInfo ask
 * the current host. Nothing is cached here, so each call sees the present environment and file
 * contents.
 */
#include "xqplatform/xqconfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "xqplatform/orbos.h"
#include "xqplatform/xqhost.h"

namespace NSXQ_util {
namespace {

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

bool ReadLine(FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') return true;
        line += static_cast<char>(c);
    }
    // A last line without a newline still counts; a blank line returns true above, so false means
    // the end of the file.
    return !line.empty();
}

}  // namespace

std::string GetORBRootPath() {
    std::string root;
    const char* env = std::getenv("XQ_ROOT");
    // An XQ_ROOT that is set but empty counts as unset.
    if (env && *env) root = env;
    else root = CurrentHost()->RootPath();
    if (root.empty()) root = "./";
    if (root.back() != '/') root += '/';
    return root;
}

bool GetOrbCfgFile(std::string& path) {
    path = GetORBRootPath() + "conf/orb.cfg";
    return true;
}

bool GetEmsCfgFile(std::string& path) {
    path = GetORBRootPath() + "conf/ems.cfg";
    return true;
}

void ConvertPathtoUnixMode(std::string& path) {
    for (char& c : path)
        if (c == '\\') c = '/';
}

void ConvertAbsolutePath(std::string& path) {
    if (!path.empty() && path[0] == '/') return;
    std::string cwd;
    // getcwd allocates the buffer here, so it must be released with free.
    std::unique_ptr<char, decltype(&std::free)> buf(::getcwd(nullptr, 0), &std::free);
    if (buf) cwd = buf.get();
    // Without a working directory the path stays as it was.
    if (cwd.empty()) return;
    // Only one leading "./" is dropped: under /opt, "./conf/a" becomes "/opt/conf/a", while ".."
    // parts stay.
    if (path.compare(0, 2, "./") == 0) path.erase(0, 2);
    if (path == ".") path.clear();
    path = cwd + (cwd.back() == '/' ? "" : "/") + path;
}

bool ReadConfigValue(const std::string& file, const std::string& section, const std::string& key, std::string& value) {
    std::unique_ptr<FILE, FileCloser> f(ORB_OS::fopen(file.c_str(), "r"));
    if (!f) return false;
    // With an empty section name, only keys before the first header match.
    bool inSection = section.empty();
    std::string line;
    while (ReadLine(f.get(), line)) {
        std::string text = Trim(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        if (text[0] == '[') {
            size_t close = text.find(']');
            // For "[net]" the bracket is at 4, so 3 characters are taken; without a bracket the
            // rest of the line is the name.
            std::string name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            inSection = !section.empty() && name == section;
            continue;
        }
        if (!inSection) continue;
        size_t eq = text.find('=');
        if (eq == std::string::npos) continue;
        if (Trim(text.substr(0, eq)) != key) continue;
        // The first match wins, and later equals signs belong to the value: "a=b=c" gives "b=c".
        value = Trim(text.substr(eq + 1));
        return true;
    }
    return false;
}

}  // namespace NSXQ_util

int OrbGetRegString(const char* key, char* buffer, unsigned long& bufLen, const char* cfgFile) {
    if (!key || !buffer || bufLen == 0 || !cfgFile) return 0;
    std::string value;
    if (!NSXQ_util::CurrentHost()->ConfigValue(cfgFile, "", key, value)) return 0;
    // bufLen goes in as capacity and comes back as the length without the terminator: capacity 4
    // and "abcdef" give "abc" and 3, still with result 1. Reset it before reusing the buffer.
    size_t n = value.size() < bufLen - 1 ? value.size() : bufLen - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    bufLen = n;
    return 1;
}

namespace FrameUtil {
int GetUserCfgInfo(const std::string& section, const std::string& key, std::string& value) {
    return NSXQ_util::CurrentHost()->UserConfig(section, key, value) ? 0 : -1;
}
}  // namespace FrameUtil
