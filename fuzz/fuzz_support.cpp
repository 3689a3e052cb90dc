/*
 * Builds one temporary installation root per process on the first call to Root(), which also
 * installs the host and writes its key file. WriteRootFile goes through Root(), so a target may
 * call either first. An exit handler deletes the whole tree.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "quiet_host.h"
#include "xqplatform/xqhost.h"

namespace xqfuzz {

const char* const kScriptConfDir = "cbb/trans/core/conf/xml/script/";

namespace {

class QuietHost : public xqtest::QuietHost {
public:
    using xqtest::QuietHost::QuietHost;
    // The password schemes' settings, so that their decryption paths are reached.
    bool UserConfig(const std::string& section, const std::string& key, std::string& value) override {
        if (section != "TRANS") return false;
        if (key == "PasswordBlockKey") value = "0123456789ABCDEF";
        else if (key == "PasswordPadByte") value = "32";
        else if (key == "AESKeyFile") value = "aes.key";
        else return false;
        return true;
    }
};

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Kept without the trailing slash, and global because an atexit handler takes no arguments.
std::string g_strRoot;

// FTW_DEPTH visits children before their directory, so each directory is empty when removed;
// FTW_PHYS keeps the walk from following symbolic links out of the tree.
void RemoveRoot() { nftw(g_strRoot.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

std::string MakeRoot() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/xqfuzz.XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    if (!mkdtemp(&pattern[0])) std::abort();
    // The environment override would win over the host's root.
    unsetenv("XQ_ROOT");
    g_strRoot = pattern;
    std::atexit(RemoveRoot);
    return pattern + "/";
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    // Starts at 1 to skip the leading slash: "/tmp/r/conf/a.cfg" tries "/tmp", "/tmp/r", then
    // "/tmp/r/conf". mkdir results are ignored since existing directories fail too; a directory
    // really absent makes fopen fail.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
    }
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    const bool ok = std::fwrite(data, 1, size, fp) == size;
    // fclose comes first so the file is closed even after a short write, and its result catches
    // errors in flushing.
    return std::fclose(fp) == 0 && ok;
}

}  // namespace

const std::string& Root() {
    static const std::string root = MakeRoot();
    static QuietHost host(root);  // lives for the process, as the host must outlive its installation
    static const bool installed = [] {
        NSXQ_util::SetHost(&host);
        const std::string key(64, 'a');
        // Calls WriteFile directly, because WriteRootFile would re-enter Root() while this static
        // is still being initialised.
        return WriteFile(root + "aes.key", reinterpret_cast<const uint8_t*>(key.data()), key.size()) &&
               chmod((root + "aes.key").c_str(), 0600) == 0;
    }();
    (void)installed;
    return root;
}

bool WriteRootFile(const std::string& relative, const uint8_t* data, size_t size) {
    return WriteFile(Root() + relative, data, size);
}

}  // namespace xqfuzz
