// The script file interface: what import and export tasks see of a script file.
//
// A ScriptFile object reads or writes one MML script file: it walks the file's commands as
// TScriptCmd records or writes commands and comment lines into it. Objects handed out by the
// library belong to the caller, who deletes them through this interface; deleting one closes
// its file, so callers that must see a finished file on disk delete the object first.
// An object is used by one thread at a time; different threads may use their own objects at
// the same time.
#pragma once

#include <string>

#include "scriptutil/mmlcmd.h"
#include "xqplatform/export.h"

namespace NSXQ_script {

class XQ_API ScriptFile {
public:
    // Rewinds to the first command. Reading a file: true whatever follows; a list held in
    // memory: true when it holds a command.
    virtual bool GoToFirstCommand() = 0;
    // Copies the current command into `cmd` and moves on; false when there is none left.
    virtual bool GetOneCommand(TScriptCmd& cmd) = 0;
    // Writes one command in MML text form; false when the object is not open for writing or
    // the write failed. The command may be changed by slot conversion.
    virtual bool WriteCommand(TScriptCmd& cmd) = 0;
    // Writes `text` as it is (the caller supplies "//" and the line feed); null does nothing.
    virtual void WriteAnnotationCommand(const char* text) = 0;
    // Sets the NE ID of the file; true only for the general and transmit-service script types
    // (8 and 6), false and nothing changed for the others.
    virtual bool SetCurrNEID(unsigned long neId) = 0;
    // The script type given at construction (8 for objects of the factories).
    virtual unsigned int GetScriptType() const = 0;
    // Stores the pre-configuration state and returns the previous one (the name keeps the
    // spelling callers use, as does TScriptFileImpl::GetPerConfigState).
    virtual bool SetPreConfitState(bool state) = 0;
    // The script version, one byte per part of a.b.c.d, most significant first.
    virtual unsigned long GetVersion() = 0;
    // The code of the current command, skipping the command a previous call inspected when
    // nobody fetched it; false at the end.
    virtual bool GetCmdCodeOfCurrCmdAndCheck(unsigned long& cmdCode) = 0;
    // The code of the current command without moving; false when there is none.
    virtual bool GetCmdCodeOfCurrCmd(unsigned long& cmdCode) = 0;
    // Passes `text` to the progress detail of the calling task.
    virtual void SendDescription(const char* text) = 0;
    // The file name as the caller gave it, without directory.
    virtual std::string GetScriptFileName() = 0;
    // The line of the command last handed out or inspected; 0 before the first.
    virtual unsigned long GetCurrentLineNO() = 0;
    virtual ~ScriptFile();

protected:
    ScriptFile() = default;
    // Only the implementation copies (its own members decide what a copy holds).
    ScriptFile(const ScriptFile&) = default;
    ScriptFile& operator=(const ScriptFile&) = default;
};

// A command noted by a file handler: its code, its text and its line. The library offers the
// record and fills or reads none itself. A default record has code 0, an empty text, line 0.
struct XQ_API IFileCmd {
    IFileCmd() = default;
    IFileCmd(const IFileCmd&) = default;
    IFileCmd& operator=(const IFileCmd&) = default;
    ~IFileCmd() = default;

    unsigned long m_ulCmdCode = 0;  // 32-bit command code
    std::string m_strCmdText;
    unsigned long m_ulLineNO = 0;  // 32-bit line number
};

// Opens the script file `dir` + "/" + `fileName` (the name alone when `dir` is null or empty)
// for reading, positioned before its first command: call GoToFirstCommand, then GetOneCommand
// in a loop. The object is of the general script type 8; the caller owns it and deletes it.
// Null, never an exception, for a null or empty name, a missing file or directory, a name that
// is a directory, a file that cannot be read, a path the system refuses, or any exception
// inside the open. The third argument is not used.
XQ_API ScriptFile* OpenFileForRead(const char* dir, const char* fileName, int reserved = 0);

// Creates (or empties) the script file for writing, with the short header of new scripts: slot
// numbering 1.1, the management-system and script versions, "// " + `title` (may be null),
// the time and the name of user `userId`, and the object's encoding. The header is written as
// it is, without conversion. The caller owns the object (type 8) and deletes it to finish the
// file. Null, never an exception, when the name is null, the file cannot be created, the header
// did not reach the file, or an exception occurred. The fifth argument is not used.
XQ_API ScriptFile* OpenFileForWrite(const char* dir, const char* fileName, const char* title, int userId,
                                    int reserved = 0);

}  // namespace NSXQ_script
