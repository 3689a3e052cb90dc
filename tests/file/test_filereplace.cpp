// Safe replacement of a file: the target keeps what it is, a failure at any step leaves it as
// it was (or, for an in-place rewrite, as the documented promise says), and what a killed
// process left beside it is found by the next replacement.
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dir_listing.h"
#include "filereplace_system.h"
#include "scriptutil/scriptreplace.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"

using NSXQ_script::TFileReplacement;
using NSXQ_script::TReplaceOptions;
using xqtest::SortedNames;
using xqtest::TempDir;

namespace {

// The two contents differ in length, 12 and 16 bytes, so old bytes left behind or a cut write
// would show when the whole file is compared.
const char kOld[] = "old content\n";
const char kNew[] = "the new content\n";

// Uses lstat so that a symbolic link is described itself and not the file it leads to. A failed
// call fails the test but still returns a zeroed struct.
struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Writes `content` where the replacement says and commits it.
bool Replace(TFileReplacement& r, const std::string& content) {
    // A refused replacement ends here, before any file is opened; Errno() and Error() then hold
    // the constructor's reason.
    if (!r.Ok()) return false;
    FILE* fp = std::fopen(r.Path().c_str(), "wb");
    if (!fp) return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), fp) == content.size();
    // fclose stands first so that the stream is closed even after a short fwrite, and because
    // buffered bytes may reach the file, and fail, only there. Commit runs only when both the
    // write and the close succeeded.
    return std::fclose(fp) == 0 && written && r.Commit();
}

TReplaceOptions InPlace() {
    TReplaceOptions options;
    options.rewriteInPlace = true;
    return options;
}

// Gives the access ACL as one comma-separated line, so that a test can compare it with the text it
// was made from. An unreadable ACL gives an empty string.
std::string AclText(const std::string& path) {
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl) return "";
    char* text = ::acl_to_any_text(acl, nullptr, ',', 0);
    std::string out = text ? text : "";
    ::acl_free(text);
    ::acl_free(acl);
    return out;
}

// A process ID that no process has now: a child that has ended and been waited for.
pid_t GonePid() {
    const pid_t pid = ::fork();
    // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
    // otherwise run or be flushed twice.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Builds a name like the ones a replacement leaves beside its target: for "out.txt", ".xqtmp-" and
// process 4660 it is "out.txt.xqtmp-00001234-AbC123". The process ID in it decides whether the
// owner still runs.
std::string LeftoverName(const std::string& name, const char* mark, pid_t pid) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(pid));
    return name + mark + hex + "-AbC123";
}

// One kind of target. prepare runs before the directory is listed and may return a path that does
// not exist yet; check runs after a successful Commit with that same path.
struct TargetCase {
    const char* name;
    std::function<std::string(const TempDir&)> prepare;  // gives the target
    std::function<void(const TempDir&, const std::string&)> check;
};

TEST(FileReplace, TheTargetStaysWhatItWas) {
    // With the usual limit of 255 bytes for a name, only 5 are left, while a suffix such as
    // ".xqtmp-00001234-AbC123" needs 22. The replacement must therefore not simply append its
    // suffix to the full name.
    const std::string longName = std::string(250, 'n');
    const std::vector<TargetCase> cases = {
        {"new_file_gets_the_umask", [](const TempDir& d) { return d.Path() + "new.txt"; },
         [](const TempDir&, const std::string& t) {
             // The mask can be read only by setting it, so it is set to 0 and put back at once.
             const mode_t mask = ::umask(0);
             ::umask(mask);
             // With a mask of 022, for example, the new file must have mode 0644, as if fopen had
             // created it directly.
             EXPECT_EQ(Lstat(t).st_mode & 07777, 0666u & ~mask);
         }},
        {"mode_0600_is_kept",
         [](const TempDir& d) {
             const std::string p = d.Write("private.txt", kOld);
             ::chmod(p.c_str(), 0600);
             return p;
         },
         [](const TempDir&, const std::string& t) { EXPECT_EQ(Lstat(t).st_mode & 07777, 0600u); }},
        {"owner_and_group_are_kept",
         [](const TempDir& d) {
             const std::string p = d.Write("theirs.txt", kOld);
             // Only the superuser may give a file away, so other users just check that the file
             // still has their own IDs. The numbers need no account on the machine.
             if (::geteuid() == 0) { EXPECT_EQ(::chown(p.c_str(), 4321, 4322), 0); }
             return p;
         },
         [](const TempDir&, const std::string& t) {
             EXPECT_EQ(Lstat(t).st_uid, ::geteuid() == 0 ? 4321u : ::geteuid());
             EXPECT_EQ(Lstat(t).st_gid, ::geteuid() == 0 ? 4322u : ::getegid());
         }},
        {"symlink_is_followed",
         [](const TempDir& d) {
             d.Write("real.txt", kOld);
             // The link text is relative and is resolved from the link's own directory, not from
             // the working directory of the test.
             EXPECT_EQ(::symlink("real.txt", (d.Path() + "link.txt").c_str()), 0);
             return d.Path() + "link.txt";
         },
         [](const TempDir& d, const std::string& t) {
             // Renaming over the link itself would turn it into a regular file and leave real.txt
             // old; both checks together rule that out.
             EXPECT_TRUE(S_ISLNK(Lstat(t).st_mode));
             EXPECT_EQ(TempDir::Read(d.Path() + "real.txt"), kNew);
         }},
        {"name_of_250_characters", [longName](const TempDir& d) { return d.Path() + longName; },
         [](const TempDir&, const std::string&) {}},
        {"acl_and_extended_attributes_are_kept",
         [](const TempDir& d) {
             const std::string p = d.Write("acl.txt", kOld);
             // An ACL with an entry for a named group must also have a mask entry, or acl_set_file
             // rejects it.
             acl_t acl = ::acl_from_text("user::rw-,group::r--,group:4322:rw-,mask::rw-,other::---");
             EXPECT_EQ(::acl_set_file(p.c_str(), ACL_TYPE_ACCESS, acl), 0);
             ::acl_free(acl);
             EXPECT_EQ(::setxattr(p.c_str(), "user.origin", "nms", 3, 0), 0);
             return p;
         },
         [](const TempDir&, const std::string& t) {
             EXPECT_EQ(AclText(t), "user::rw-,group::r--,group:4322:rw-,mask::rw-,other::---");
             // The attribute is stored as 3 bytes without a terminator; the zeroed buffer supplies
             // the one EXPECT_STREQ needs.
             char value[8] = {};
             EXPECT_EQ(::getxattr(t.c_str(), "user.origin", value, sizeof value), 3);
             EXPECT_STREQ(value, "nms");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = c.prepare(dir);
        const std::vector<std::string> before = SortedNames(dir.Path());
        TFileReplacement r(target);
        ASSERT_TRUE(r.Ok()) << r.Error();
        // Regular and not yet existing targets go through a temporary file, so Path() is not
        // expected to be the target itself.
        EXPECT_FALSE(r.Direct());
        ASSERT_TRUE(Replace(r, kNew)) << r.Error();
        EXPECT_EQ(TempDir::Read(target), kNew);
        c.check(dir, target);
        std::vector<std::string> after = SortedNames(dir.Path());
        // An empty listing means the target is new, so exactly one name may appear. Otherwise the
        // names must be unchanged. The replacement object still exists here, so the temporary name
        // must be gone after Commit itself, not only after the destructor.
        if (before.empty()) EXPECT_EQ(after.size(), 1u);
        else EXPECT_EQ(after, before);
    }
}

TEST(FileReplace, DevicesAndFifosAreWrittenDirectly) {
    TempDir dir;
    const std::string fifo = dir.Path() + "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nothing is opened in this loop: opening a FIFO for writing blocks until a reader comes, and
    // bytes sent to /dev/stdout would land in the test's output.
    for (const std::string& target : {std::string("/dev/null"), std::string("/dev/stdout"), fifo}) {
        SCOPED_TRACE(target);
        TFileReplacement r(target);
        ASSERT_TRUE(r.Ok()) << r.Error();
        EXPECT_TRUE(r.Direct());
        // For a direct target the caller writes to the very path it gave, and Commit has nothing
        // to move into place.
        EXPECT_EQ(r.Path(), target);
        EXPECT_TRUE(r.Commit());
    }
    // A rename over the device would have left a regular file at this path.
    EXPECT_TRUE(S_ISCHR(Lstat("/dev/null").st_mode));
    EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::string>{"pipe"});
}

TEST(FileReplace, RefusedTargetsLeaveThemAsTheyWere) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() + "sub");
    const std::string own = dir.Write("readonly.txt", kOld);
    ::chmod(own.c_str(), 0444);
    const std::string linked = dir.Write("linked.txt", kOld);
    ASSERT_EQ(::link(linked.c_str(), (dir.Path() + "other.txt").c_str()), 0);
    // err is the expected Errno() and says a part of the expected Error(). A link count of 2 is
    // refused only at Commit, because a rename would separate the two names; the other cases
    // already fail in the constructor.
    struct Case {
        const char* name;
        std::string target;
        int err;
        const char* says;
        bool refusedAtStart;  // else at Commit
    } cases[] = {
        {"directory", dir.Path() + "sub", EISDIR, "is a directory", true},
        {"name_ending_in_dot_dot", dir.Path() + "sub/..", EISDIR, "is a directory", true},
        {"missing_directory", dir.Path() + "none/out.txt", ENOENT, "No such file", true},
        {"name_too_long", dir.Path() + std::string(256, 'n'), ENAMETOOLONG, "too long", true},
        // Whoever owns it: the superuser is refused too.
        {"write_protected", own, EACCES, "write-protected (mode 0444)", true},
        {"hard_links_without_in_place", linked, EPERM, "it has 2 hard links", false},
    };
    const std::vector<std::string> before = SortedNames(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFileReplacement r(c.target);
        EXPECT_EQ(r.Ok(), !c.refusedAtStart);
        // For cases refused at the start this returns before writing. For the hard-linked file the
        // new content is written to the temporary file first, and Commit then refuses.
        EXPECT_FALSE(Replace(r, kNew));
        EXPECT_EQ(r.Errno(), c.err);
        EXPECT_NE(r.Error().find(c.says), std::string::npos) << r.Error();
    }
    // Covers the late refusal too: its temporary file has to be removed although it was completely
    // written.
    EXPECT_EQ(SortedNames(dir.Path()), before);
    EXPECT_EQ(TempDir::Read(own), kOld);
    EXPECT_EQ(TempDir::Read(linked), kOld);
}

TEST(FileReplace, HardLinksAreKeptByTheInPlaceRewrite) {
    TempDir dir;
    // The old content is far longer than the 16 new bytes, so the rewrite must also shorten the
    // file, or a tail of 'o' would remain.
    const std::string a = dir.Write("a.txt", std::string(100000, 'o'));
    const std::string b = dir.Path() + "b.txt";
    ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
    TFileReplacement r(a, InPlace());
    ASSERT_TRUE(Replace(r, kNew)) << r.Error();
    // Reading through the other name shows that the shared inode was rewritten; a rename would
    // have left b.txt with the old content.
    EXPECT_EQ(TempDir::Read(b), kNew);
    EXPECT_EQ(Lstat(a).st_ino, Lstat(b).st_ino);
    EXPECT_EQ(SortedNames(dir.Path()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(FileReplace, NothingIsLeftWithoutCommit) {
    TempDir dir;
    const std::string target = dir.Write("out.txt", kOld);
    {
        TFileReplacement r(target);
        ASSERT_TRUE(r.Ok());
        TempDir::Read(r.Path());
        // The temporary file exists as soon as the constructor is done, beside the target; leaving
        // the scope without Commit must remove it.
        EXPECT_EQ(SortedNames(dir.Path()).size(), 2u);
    }
    EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::string>{"out.txt"});
    {
        TFileReplacement r(target);
        ASSERT_TRUE(r.Ok());
        NSXQ_script::RemovePendingReplacements();  // as a signal handler does
        // Checked while r is still in scope, so the removal is the work of
        // RemovePendingReplacements and not of the destructor, which must then cope with the file
        // being gone.
        EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::string>{"out.txt"});
    }
    EXPECT_EQ(TempDir::Read(target), kOld);
}

TEST(FileReplace, LeftoversOfAKilledProcessAreFound) {
    TempDir dir;
    const std::string target = dir.Write("out.txt", kOld);
    const pid_t gone = GonePid();
    const std::string dead = LeftoverName("out.txt", ".xqtmp-", gone);
    // The test's own process ID stands for an owner that is still running, whose temporary file
    // may be in use and has to stay.
    const std::string live = LeftoverName("out.txt", ".xqtmp-", ::getpid());
    // This one also belongs to an ended process, but to another target, so a replacement of
    // out.txt must leave it alone.
    const std::string otherFile = LeftoverName("other.txt", ".xqtmp-", gone);
    for (const std::string& name : {dead, live, otherFile}) dir.Write(name, "partial");
    {
        TFileReplacement r(target);
        ASSERT_TRUE(Replace(r, kNew)) << r.Error();
        // Exactly one note, for the one leftover that is both abandoned and named after this
        // target.
        ASSERT_EQ(r.Notes().size(), 1u);
        EXPECT_NE(r.Notes()[0].find(dead), std::string::npos) << r.Notes()[0];
    }
    // The listing is sorted: "other" comes before "out", and "out.txt" before the longer name that
    // starts with it.
    EXPECT_EQ(SortedNames(dir.Path()), (std::vector<std::string>{otherFile, "out.txt", live}));

    // The kept whole content of a cut-short in-place rewrite stops the next replacement.
    const std::string kept = LeftoverName("out.txt", ".xqnew-", gone);
    dir.Write(kept, kNew);
    TFileReplacement r(target, InPlace());
    EXPECT_FALSE(r.Ok());
    // The kept file may be the only whole copy of the new content, so the replacement refuses to
    // start and names it instead of cleaning it up like a temporary file.
    EXPECT_EQ(r.Errno(), EEXIST);
    EXPECT_NE(r.Error().find(kept), std::string::npos) << r.Error();
    EXPECT_EQ(TempDir::Read(dir.Path() + kept), kNew);
}

// A SIGKILL at any moment of an in-place rewrite leaves what the promise says: the old content,
// the new one, or the start of the new followed by the rest of the old with the whole new
// content kept beside it, which the next replacement reports.
TEST(FileReplace, SigkillDuringAnInPlaceRewrite) {
    // Old and new have the same length, 8 MiB, so the file's size is the same however far the copy
    // got, and the copy is long enough for a kill to land inside it.
    const std::string oldContent(8 << 20, 'o');
    const std::string newContent(8 << 20, 'n');
    // Where the kill lands depends on the machine's speed, so the checks below accept each
    // permitted state instead of expecting a certain one per delay.
    for (int delayUs : {0, 2000, 10000, 40000}) {
        SCOPED_TRACE(delayUs);
        TempDir dir;
        const std::string a = dir.Write("a.txt", oldContent);
        // The second name is what makes the replacement rewrite in place instead of renaming.
        ASSERT_EQ(::link(a.c_str(), (dir.Path() + "b.txt").c_str()), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            TFileReplacement r(a, InPlace());
            ::_exit(Replace(r, newContent) ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(child, SIGKILL);
        // Waiting matters twice: the child can write nothing more, and its process ID is no longer
        // in use when the next replacement looks for owners of leftovers.
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = TempDir::Read(a);
        ASSERT_EQ(now.size(), oldContent.size());
        // If 4096 bytes were copied, oldFrom is 4096 and only 'o' may follow. An untouched file
        // gives 0, a finished one npos; neither counts as cut.
        const size_t oldFrom = now.find_first_not_of('n');  // npos: all new
        EXPECT_TRUE(oldFrom == std::string::npos || now.find_first_not_of('o', oldFrom) == std::string::npos);
        const bool cut = oldFrom != std::string::npos && oldFrom > 0;
        std::string keptName;
        for (const auto& name : SortedNames(dir.Path()))
            if (name.find(".xqnew-") != std::string::npos) keptName = name;
        // Only a cut target requires the kept file. It may also exist beside a wholly old or
        // wholly new target, when the kill fell just before or just after the copy.
        if (cut) {
            ASSERT_FALSE(keptName.empty());
            EXPECT_EQ(TempDir::Read(dir.Path() + keptName), newContent);
        }
        TFileReplacement next(a, InPlace());
        if (!keptName.empty()) {
            EXPECT_FALSE(next.Ok());
            EXPECT_NE(next.Error().find(keptName), std::string::npos);
        } else {
            // Without a kept file the next replacement must go through, and the listing shows that
            // it also cleared any temporary file of the killed child.
            EXPECT_TRUE(Replace(next, kNew)) << next.Error();
            EXPECT_EQ(SortedNames(dir.Path()), (std::vector<std::string>{"a.txt", "b.txt"}));
        }
    }
}

// Makes the k-th call of one entry of the replacement's system table fail with `err`.
class FaultAt {
public:
    // Saves the whole system table, so an object must be made before an entry is exchanged. The
    // counters are static, so only one fault can be armed at a time.
    FaultAt(int k, int err) {
        s_left = k;
        s_err = err;
        m_saved = NSXQ_script::ReplaceSystem();
    }
    ~FaultAt() { NSXQ_script::ReplaceSystem() = m_saved; }
    FaultAt(const FaultAt&) = delete;
    FaultAt& operator=(const FaultAt&) = delete;
    static bool Hit() {
        // With k = 3 the first two calls take s_left to 2 and 1 and pass, the third takes it to 0
        // and fails, and later calls pass again because s_left is no longer positive.
        if (s_left <= 0 || --s_left > 0) return false;
        errno = s_err;
        return true;
    }
    static int Err() { return s_err; }
    // True once the fault has fired; still false when fewer than k calls were made, which is how
    // the sweep knows it is finished.
    static bool Spent() { return s_left <= 0; }

private:
    // Static because the functions put into the table capture nothing and reach the counters only
    // through the class.
    static int s_left, s_err;
    NSXQ_script::TReplaceSystem m_saved;
};
int FaultAt::s_left = 0;
int FaultAt::s_err = 0;

using Injector = std::function<void(NSXQ_script::TReplaceSystem&)>;

// Each injector exchanges one table entry. The replacement calls DefaultReplaceSystem() for the
// real work, since going through ReplaceSystem() would lead back to itself.
const struct {
    const char* name;
    Injector inject;
} kFaultyCalls[] = {
    {"fsync",
     [](NSXQ_script::TReplaceSystem& s) {
         s.fsync = [](int fd) { return FaultAt::Hit() ? -1 : NSXQ_script::DefaultReplaceSystem().fsync(fd); };
     }},
    {"close",
     [](NSXQ_script::TReplaceSystem& s) {
         // A failing close still closes the real descriptor, so the sweep does not run out of
         // them; errno is set afterwards because the real call may change it.
         s.close = [](int fd) {
             if (!FaultAt::Hit()) return NSXQ_script::DefaultReplaceSystem().close(fd);
             ::close(fd);
             errno = FaultAt::Err();
             return -1;
         };
     }},
    {"renameat",
     [](NSXQ_script::TReplaceSystem& s) {
         s.renameat = [](int a, const char* f, int b, const char* t) {
             return FaultAt::Hit() ? -1 : NSXQ_script::DefaultReplaceSystem().renameat(a, f, b, t);
         };
     }},
    {"read",
     [](NSXQ_script::TReplaceSystem& s) {
         s.read = [](int fd, void* b, size_t n) -> ssize_t {
             return FaultAt::Hit() ? -1 : NSXQ_script::DefaultReplaceSystem().read(fd, b, n);
         };
     }},
    {"write",
     [](NSXQ_script::TReplaceSystem& s) {
         s.write = [](int fd, const void* b, size_t n) -> ssize_t {
             return FaultAt::Hit() ? -1 : NSXQ_script::DefaultReplaceSystem().write(fd, b, n);
         };
     }},
    {"fallocate",
     [](NSXQ_script::TReplaceSystem& s) {
         s.fallocate = [](int fd, off_t o, off_t n) {
             // This entry returns the error number itself, as posix_fallocate does, and not -1
             // with errno.
             return FaultAt::Hit() ? FaultAt::Err() : NSXQ_script::DefaultReplaceSystem().fallocate(fd, o, n);
         };
     }},
    {"ftruncate",
     [](NSXQ_script::TReplaceSystem& s) {
         s.ftruncate = [](int fd, off_t n) {
             return FaultAt::Hit() ? -1 : NSXQ_script::DefaultReplaceSystem().ftruncate(fd, n);
         };
     }},
};

// Every call of every step fails in turn: the replacement never says success unless the target
// holds the whole new content, and a failure leaves the target as it was, or, once an in-place
// copy began, the whole new content in the file Error() names.
TEST(FileReplace, EveryFailedCallIsAFailure) {
    const std::string newContent(300000, 'n');
    for (const auto& call : kFaultyCalls) {
        for (bool linked : {false, true}) {
            for (int err : {EIO, ENOSPC}) {
                // There is no upper bound: the loop ends at the first k that is larger than the
                // number of calls made. An entry that is not called at all on this route ends at k
                // = 1.
                for (int k = 1;; ++k) {
                    SCOPED_TRACE(std::string(call.name) + (linked ? " linked" : " alone") + " k=" + std::to_string(k) +
                                 " " + std::strerror(err));
                    TempDir dir;
                    const std::string target = dir.Write("out.txt", kOld);
                    if (linked) { ASSERT_EQ(::link(target.c_str(), (dir.Path() + "b.txt").c_str()), 0); }
                    bool ok = false;
                    bool hit = false;
                    std::string error;
                    {
                        TFileReplacement r(target, InPlace());
                        ASSERT_TRUE(r.Ok());
                        // Made after the replacement, so calls in the constructor are not counted,
                        // and destroyed before it, so the replacement's destructor works with the
                        // real table again.
                        FaultAt fault(k, err);
                        call.inject(NSXQ_script::ReplaceSystem());
                        ok = Replace(r, newContent);
                        hit = FaultAt::Spent();
                        error = r.Error();
                    }
                    const std::string now = TempDir::Read(target);
                    // A fault after the new content took its place is still reported as a failure,
                    // but with this wording, and the target must then be wholly new.
                    if (ok || error.find(" was replaced, but ") != std::string::npos) {
                        EXPECT_EQ(now, newContent);
                    } else if (now != kOld) {
                        // Only an in-place copy that began may leave the target changed.
                        const size_t at = error.find("the whole new content is in ");
                        ASSERT_NE(at, std::string::npos) << error;
                        // 28 is the length of the searched phrase, and the path runs from there to
                        // the end of the message. Both must be changed together if the wording
                        // changes.
                        EXPECT_EQ(TempDir::Read(error.substr(at + 28)), newContent);
                    }
                    if (!hit) {
                        // No call failed in this round, so it also serves as the fault-free run
                        // and has to succeed.
                        EXPECT_TRUE(ok) << error;
                        break;
                    }
                    EXPECT_FALSE(ok);
                }
            }
        }
    }
}

// The writer's own replacement: a script written through OpenForWrite into the temporary
// file appears under the target's name only at Commit.
TEST(FileReplace, ScriptWriterWritesThroughAReplacement) {
    TempDir dir;
    const std::string target = dir.Write("NEData_5_x.txt", kOld);
    ::chmod(target.c_str(), 0640);
    TFileReplacement r(target);
    NSXQ_script::TScriptFileImpl out(1);
    ASSERT_TRUE(out.OpenForWrite(1, r, 0, true));
    // The writer reports the target's name although it writes to the temporary file, and the 5
    // below is the number in that name.
    EXPECT_EQ(out.GetScriptFileName(), "NEData_5_x.txt");
    EXPECT_EQ(out.GetCurrNEID(), 5u);
    out.WriteAnnotationCommand("// a comment\n");
    EXPECT_TRUE(out.AddSHA256CheckCode());
    // Even with the check code added, the target still holds the old script, because only Commit
    // puts the new one there.
    EXPECT_EQ(TempDir::Read(target), kOld);
    // The writer has to finish before Commit, or bytes still in its buffer would be missing from
    // the file put in place.
    ASSERT_TRUE(out.FinishWrite());
    EXPECT_FALSE(out.FinishWrite());  // nothing open any more
    ASSERT_TRUE(r.Commit()) << r.Error();
    const std::string written = TempDir::Read(target);
    EXPECT_NE(written.find("// a comment\n"), std::string::npos);
    EXPECT_NE(written.find("// FileCheckCode = "), std::string::npos);
    // The mode comes from the old file, not from the umask or the temporary file.
    EXPECT_EQ(Lstat(target).st_mode & 07777, 0640u);
    EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::string>{"NEData_5_x.txt"});
}

// On Linux each write to /dev/full fails with ENOSPC. The writer may buffer a short comment, so
// the test asks for the failure at FinishWrite, the last point where it can be reported.
TEST(FileReplace, AFullDeviceFailsTheWriterNotTheReplacement) {
    TFileReplacement r("/dev/full");
    ASSERT_TRUE(r.Direct());
    NSXQ_script::TScriptFileImpl out(1);
    ASSERT_TRUE(out.OpenForWriteNoHead(r));
    out.WriteAnnotationCommand("// a comment\n");
    EXPECT_FALSE(out.FinishWrite());
    EXPECT_TRUE(S_ISCHR(Lstat("/dev/full").st_mode));
}

}  // namespace
