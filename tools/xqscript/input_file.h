// A script named on the command line, made into a regular file the library can open, seek and
// read twice.
//
// A regular file is used where it is. "-" is standard input; it and pipes, FIFOs and sockets
// (so "/dev/stdin" and "<(...)" too) are read to their end into a temporary file that lives as
// long as the object (a FIFO is read once its writer opens it), up to the spool limit
// (--spool-limit): past it the input is refused. Ctrl-C stops the reading at once; the copy is
// removed however the tool ends. Directories and devices are refused. Every refusal is said on standard error as
// "cannot VERB NAME: REASON", the reason the system's where it gave one.
#pragma once

#include <cstdint>
#include <string>

#include "temp_file.h"

namespace xqscript {

class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False, and the reason said, when `arg` cannot be read as a script; `verb` names what the
    // subcommand does with it ("check").
    bool Open(const std::string& arg, const std::string& verb);
    // The regular file to read.
    const std::string& Path() const { return m_path; }
    // The input's name in messages: the argument, "<stdin>" for "-".
    const std::string& Name() const { return m_name; }
    // True when Path() is a copy, so the input itself cannot be replaced.
    bool Spooled() const { return m_spool.Exists(); }

private:
    bool Spool(int fd, const std::string& base);
    void Refuse(const std::string& reason) const;

    std::string m_path, m_name, m_verb;
    TempFile m_spool;
};

// "cannot open NAME: REASON" with the reason of the last failed system call.
std::string CannotOpen(const std::string& name);
// "cannot read NAME: " and the system's reason for `error`.
std::string CannotRead(const std::string& name, int error);

// "2 GiB", "512 MiB", "4096 bytes": a size as the messages give it.
std::string SizeText(uint64_t bytes);

}  // namespace xqscript
