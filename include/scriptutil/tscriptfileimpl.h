// The script file object: the one implementation of ScriptFile, on a character stream that
// cuts the file's bytes into command texts.
//
// TScriptFileImpl serves three uses: a file opened for reading, whose commands are fetched one
// at a time (stream mode); a file opened for writing; and a list of commands held in memory
// (memory mode, the state of a new object). It owns its commands and texts and the file it
// opened, and closes that file when it is destroyed.
//
// Memory mode keeps its commands in a private compact store, each one serialised (code, line,
// names, values and groups in contiguous chunks of bytes) and built again as a TScriptCmd when
// GetOneCommand or RepeatGetOneCommand hands it out, so that a file held in memory takes about
// its own size. Stream mode holds only the command read ahead. The lists of the TScriptCmd a
// caller passes to GetOneCommand are taken back and reused for the next commands (within a
// bound), so a caller that reads into the same TScriptCmd makes the reader allocate little. An object holds no lock and
// is used by one thread at a time; errors it records go to the calling thread's own accumulator.
//
// The object's state and private steps live in an implementation object of the library
// (never installed), so that neither its size nor its private members are part of the
// interface; a subclass overrides the ScriptFile operations, and the library's own calls of
// them reach its overrides.
//
// Copying: a copy (construction or assignment) takes the type, stream state, encoding, commands,
// position, names, mode, version, NE IDs, flags, header facts and analysis results, but
// never the open file nor a read observer: the copy has no file (GetFileHandle() is null) and
// the original keeps and alone closes its own. An object assigned to closes the file it had
// before and drops its observer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptescape.h"
#include "scriptutil/scriptfile.h"
#include "scriptutil/scriptheader.h"
#include "scriptutil/scriptlimits.h"
#include "scriptutil/scriptplaces.h"
#include "scriptutil/scriptreplace.h"
#include "scriptutil/scriptresult.h"
#include "scriptutil/tfilename.h"  // ScriptTypeTitle
#include "xqplatform/export.h"
#include "xqplatform/orbos.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

// The encodings a script file may be in; texts inside the library are UTF-8.
inline constexpr char kScriptEncodingUTF8[] = "UTF-8";
inline constexpr char kScriptEncodingGBK[] = "GBK";
inline constexpr char kScriptEncodingISO88591[] = "ISO8859-1";

// Error code of the calling thread's accumulator (XQScriptErrMgr) when a script line could not
// be written.
inline constexpr unsigned long kScriptWriteErrorCode = 0x42008134;

// One command text is held whole while it is read; a damaged file without ";" must not make
// it grow without end. A text of more raw bytes than this is refused with its line and the
// reading goes on after its end.
inline constexpr size_t kMaxCommandTextBytes = size_t(64) << 20;

// Writes "// EMS version = <VER of the main configuration>\n" (or "... = unknown\n" when the
// value is absent) straight to `fp`, without encoding conversion. Nothing is written when the
// main configuration file cannot be named; a null stream is reported as a failed check.
XQ_API void WriteNMVersion(FILE* fp);

// A character source with the command-text reader on top.
class XQ_API TScriptStream {
public:
    TScriptStream();
    // Delivers the next byte of the input; false at its end.
    virtual bool GetNextChar(char& c) = 0;
    virtual ~TScriptStream();

    // The next command text, comments and line ends dropped, letters outside strings in small
    // letters, converted to UTF-8 and stripped of blanks at both ends, and the line on which it
    // ended; 0 (text unchanged) at the end of the input, at the board-info marker, after
    // which only a rewind gives commands again, and at a failed read (a file object's
    // GetReadError). A text longer than kMaxCommandTextBytes is
    // read to its end, traced and given as an empty text with its line. The file object's own
    // reader takes the same path.
    unsigned long GetNextCommandText(RWCString& text);

protected:
    TScriptStream(const TScriptStream& other);
    TScriptStream& operator=(const TScriptStream& other);

    // The name an over-long text's trace gives for the input; empty for a plain stream.
    virtual std::string TracedSourceName() const { return std::string(); }
    // Whether a read of the input failed (GetNextChar's false was no end); a plain stream's
    // reads never fail.
    virtual bool ReadFailed() { return false; }

    int m_nReadState = 0;           // state of the command-text reader; 0 after every rewind
    unsigned long m_ulLineNum = 1;  // 1 after every rewind, one more per line feed read
    std::string m_strEncoding;      // kScriptEncodingUTF8, kScriptEncodingGBK or kScriptEncodingISO88591

private:
    friend struct TScriptStreamCut;  // the library's one cutting path (not installed)
    struct Cut;                      // the cutter's own state (not installed)
    std::unique_ptr<Cut> m_pCut;     // never null
};

class XQ_API TScriptFileImpl : public ScriptFile, public TScriptStream {
public:
    // A closed object in memory mode with an empty list, version 2.1.3.2 and the configured
    // script encoding. `neIds` (may be null) is copied.
    explicit TScriptFileImpl(unsigned int scriptType = 8, const std::vector<unsigned long>* neIds = nullptr);
    TScriptFileImpl(const TScriptFileImpl& other);
    TScriptFileImpl& operator=(const TScriptFileImpl& other);
    // Closes the file the object opened.
    ~TScriptFileImpl() override;

    // ScriptFile.
    bool GoToFirstCommand() override;
    bool GetOneCommand(TScriptCmd& cmd) override;
    bool WriteCommand(TScriptCmd& cmd) override;
    void WriteAnnotationCommand(const char* text) override;
    bool SetCurrNEID(unsigned long neId) override;
    unsigned int GetScriptType() const override;
    bool SetPreConfitState(bool state) override;
    unsigned long GetVersion() override;
    bool GetCmdCodeOfCurrCmdAndCheck(unsigned long& cmdCode) override;
    bool GetCmdCodeOfCurrCmd(unsigned long& cmdCode) override;
    void SendDescription(const char* text) override;
    std::string GetScriptFileName() override;
    unsigned long GetCurrentLineNO() override;

    // Accessors.
    std::string GetEncoding() const { return m_strEncoding; }
    // The open stream, borrowed (the object closes it); null when no file is open. The reader
    // takes the stream's bytes in blocks of its own, so the stream's position runs ahead of
    // the commands read: GetReadPosition tells how far the reading has come.
    FILE* GetFileHandle() const;
    // The offset in the open file of the next byte the command reader will take (bytes read
    // ahead into its buffer do not count); 0 when nothing was read or no file is open.
    uint64_t GetReadPosition() const;
    // Stream mode: goes on reading at `position`, a GetReadPosition() that the object (or
    // another reading the same file) reported right after a command text ended, as the
    // reading from the start would go on there; `line` is the line that text ended on (its
    // GetCurrentLineNO). The command read ahead is dropped and the first command whose text
    // starts at `position` becomes the current one, so that a program that noted where the
    // commands it wants start reads only those again. Places an observer is told of count
    // their columns on `line` from `position`; the file's values budget goes on counting.
    // False, nothing changed, in memory mode, with no file open, after a read error or for
    // line 0; false when the file cannot be positioned there (the reading then ends).
    bool ResumeReadAt(uint64_t position, unsigned long line);
    // The NE ID of the file; 0 (after a failed-check report) when it has none.
    unsigned long GetCurrNEID();
    bool GetPerConfigState() const;
    std::vector<TScriptResult> GetCmdAnalyzedResult() const;
    // Reader option: tells `observer` (borrowed; null: nobody) of every command text read from
    // now on, with its source places (scriptplaces.h). Places start over at each rewind. An
    // object without observer keeps no places. A copy of the object, and an object assigned
    // to, has no observer.
    void SetReadObserver(TScriptReadObserver* observer);
    // The system's error number (errno) of the read that failed and ended the reading of the
    // file; 0 while every read succeeded. A header that cannot be read makes OpenForRead
    // false (with errno set to it); a failed read of the commands' bytes ends the reading as the end of the file
    // would, and then GoToFirstCommand is false, GetOneCommand (and the dispatch calls) false
    // after the commands read whole before it, GetAllCommands and GetMatchCommands hold
    // nothing (0), GetCmdCount counts only the texts before it and GetNextCommandText gives 0.
    // The command text the failed read cut short is never analysed nor recorded as refused.
    // The object reads nothing more from the file until the next OpenForRead.
    int GetReadError() const;
    // Why the reader refused the command text it last told its observer of as kRefused: the
    // parser's finding under the file's bounds (MMLParseError, scriptutil/mmlparser.h), or, for
    // a text a post-analysis function refused, kind None, offset 0 and the message "command
    // \"NAME\" refused by a post-analysis check". Valid until the reader refuses another text.
    const MMLParseError& GetLastRefusal() const;
    // The command name the parser read from the command text the reader last told its observer
    // of (as written, letter case unchanged; empty when the parse failed before it). Valid until
    // the reader parses another text.
    const RWCString& GetLastCommandName() const;
    // What the header of the file last opened for reading said, as the reader uses it; all
    // empty (version 0) before a successful OpenForRead.
    const TScriptHeaderFacts& GetHeaderFacts() const;

    // Reading. OpenForRead puts the object in stream mode: GoToFirstCommand rewinds and reads
    // one command ahead, GetOneCommand hands it out and reads the next, so only one command
    // text is held at a time whatever the file's size. GetAllCommands and GetMatchCommands
    // read the rest of the file into the list and leave the object in memory mode for good,
    // where GoToFirstCommand and GetOneCommand walk the list.
    //
    // A command the parser refuses or a post-analysis function rejects, and a command text
    // longer than kMaxCommandTextBytes, is skipped and recorded with error code 0x41017307,
    // the file name and the line of its end: in GetCmdAnalyzedResult() in stream mode, in the
    // caller's vector for GetAllCommands and GetMatchCommands. A command refused by a bound
    // (more names and values than the configured bound, a range bound beyond 32 bits, a token
    // too long, nesting too deep, or names and values beyond what the whole file may expand to:
    // FileValuesBudget of ReadScriptLimits at OpenForRead, counted from each rewind over every
    // command parsed, in either mode) carries the reason in the record's description, and so does
    // a command that GetAllCommands or GetMatchCommands refuse because the records held for the
    // file would pass the memory budget (MemoryModeBudget of ReadScriptLimits at OpenForRead,
    // counted by CommandRecordBytes for the records with every list at its size, whatever room
    // the store's compact form actually takes); reading goes on with the next command either
    // way. A command whose name is not registered with CmdNameConvert is skipped (with a trace
    // in the last two). Commands of a file that takes part in the slot conversion pass
    // ConvertCmdSlot.

    // Opens dir/fileName (fileName alone when dir is null or empty) for reading: takes the NE
    // ID from the name, probes the encoding, slot flags and version, publishes the version as
    // the task flag "Script_Version". False for a null name, an empty name without directory
    // or a file that cannot be opened. The script type argument is not used.
    bool OpenForRead(unsigned int scriptType, const char* dir, const char* fileName);
    // The NE ID written between the first two "_" of the name's last path part; 0 when there
    // is none or the host does not accept it as an NE ID.
    unsigned long GetNEIDFromFileName(const char* fileName);
    // Copies the current command into `cmd` without moving on; false when there is none.
    bool RepeatGetOneCommand(TScriptCmd& cmd);
    // The number of command texts of the file whose names are registered, without parsing
    // them. Rewinds the file before and after: call it before GoToFirstCommand.
    unsigned long GetCmdCount();
    // Reads every further command of the file into the list and makes the first one of the
    // list current; returns the number of commands now held. Refused commands go to `results`.
    unsigned int GetAllCommands(std::vector<TScriptResult>& results);
    // The same for the command texts that contain one of `keys` (texts are in small letters
    // outside strings, so keys are given in small letters); the others are not analysed.
    unsigned int GetMatchCommands(const std::list<RWCString>& keys, std::vector<TScriptResult>& results);
    // Appends `cmd` to the list; the current position does not change. Always true.
    bool PushOneCommand(TScriptCmd cmd);

    // Writing. Paths are `dir` + "/" + name, or the name alone without directory (an empty name
    // is then refused); below a directory a name may not be absolute nor climb out with "..".
    // Every text goes from UTF-8 into the file's encoding. A command reaches the file's buffer
    // whole, with one write; when the buffer cannot be put on disk the next write, the check
    // code or the closing reports it (trace and error code 0x42008134 of the thread).
    // Names and values are written as stored (already escaped and quoted by the parameter
    // writers) when they are one double-quoted string, or plain words, whole numbers, fractions
    // and "&" lists of them; any other text (a parsed string, blanks, capitals in values,
    // separators, line feeds, non-ASCII) is put in double quotes with its untaken double quotes
    // escaped, so that it reads back as the same one value and can never end its command.
    // The board-info marker "/*NeBoardInf" ends the reading wherever it stands: in a value or
    // name of a file whose header names a version of 3.8.0.0 or later (the version a reader
    // finds in its first 512 bytes) it is written with a backslash between "/" and "*", which
    // that escaping scheme restores to the text given; in any other file (the default version
    // 2.1.3.2, a file without header), in a comment command or in an annotation the command or
    // annotation is refused (false, a trace, error code 0x42008134, nothing written).
    //
    // Opens (truncates) the file for writing and, with `writeHeader`, writes the header of a
    // script of `scriptType` created by user `userId`. The file's NE ID comes from its name.
    // True when the file is open and its header, if any, reached the file; a failed host open
    // returns false without a trace.
    bool OpenForWrite(unsigned int scriptType, const char* dir, const char* fileName, int userId, bool writeHeader);
    // The encoding (kScriptEncodingUTF8, kScriptEncodingGBK or kScriptEncodingISO88591) and
    // the script version of a file about to be written, over the installation's settings:
    // call before OpenForWrite, whose header then names them and whose texts go into that
    // encoding. SetWriteEncoding is false, nothing changed, for any other name.
    bool SetWriteEncoding(const std::string& encoding);
    void SetWriteVersion(unsigned long version);
    // Opens the file for writing without header; `withHeaderMode` opens it so that it can also
    // be read back (as the check code needs). True when it is open.
    bool OpenForWriteNoHead(const char* dir, const char* fileName, bool withHeaderMode);
    bool OpenForWriteNoHead(const char* dir, const char* fileName);
    // The same two opens into the file a replacement writes (scriptreplace.h: its temporary
    // file, or a device written directly); the NE ID and the name in traces are the target's.
    // Finish with FinishWrite, then replacement.Commit(): until then the target is unchanged.
    bool OpenForWrite(unsigned int scriptType, const TFileReplacement& replacement, int userId, bool writeHeader);
    bool OpenForWriteNoHead(const TFileReplacement& replacement);
    // Flushes and closes the file open for writing; true when every byte reached the file and
    // the close succeeded (else a trace and error code 0x42008134 of the thread). False when no
    // file is open for writing. The object holds no file afterwards.
    bool FinishWrite();
    // Appends the file `srcName` to `dstName` and puts the result under `srcName`; `dstName` is
    // gone afterwards and the object holds no file. False, with a trace, when a step fails; the
    // source is only removed once its bytes are completely in the destination, and a file is
    // never appended to itself.
    bool OpenForAppend(const char* dir, const char* srcName, const char* dstName);
    // The text form of the name and of the values of `para`, up to the first value without one.
    void ConvertMMLParaStruct(const MMLParaStruct& para, RWCString& name, std::vector<RWCString>& values);

    // Writes the title, creation and encoding lines of a script of `scriptType` created by
    // `user` (null: an empty name) through the encoding conversion. False, with a trace and a
    // failed-check report and nothing written, for a type without a title; false, with a trace
    // and nothing written, for a user text holding the board-info marker (a host's user name
    // is cut before it instead); otherwise whether the lines were written.
    bool WriteScriptExporterInfo(unsigned int scriptType, const char* user);

    // Writes the header of a file rewritten from another whose header said `facts`: the
    // slot-flag line they name (1.0 only when they say so; the object's slot flags follow it),
    // their management-system line (else this installation's), the script version
    // (SetWriteVersion's, else their declared version text when it is one, else their version),
    // their title, the creation line of user `userId` (the host's name and local time), the
    // object's encoding line and one empty line, through the encoding conversion. Call right
    // after OpenForWriteNoHead. False, with a trace, when the object is not open for writing, a
    // line did not reach the file (error code 0x42008134) or the title holds the board-info
    // marker.
    bool WriteHeader(const TScriptHeaderFacts& facts, int userId);

    // Texts the file's encoding cannot hold are still written, in the other encoding of GBK and
    // ISO8859-1 or as their raw bytes (stored files rely on that), with a trace. True when the
    // last WriteCommand or WriteAnnotationCommand did so, with the first such text (UTF-8, as
    // given) in `text`; false (text unchanged) when every text was held. Reset by each of them.
    bool GetEncodingFallback(std::string& text) const;
    // Why the last WriteCommand or WriteAnnotationCommand failed, in the words of its trace line
    // without the file's name: "a text holds the board-info marker ..." or "the file did not
    // take the command: No space left on device"; empty when it did not fail. Reset by each
    // of them.
    const std::string& GetWriteFailure() const;

    // Seals an NE configuration data script (type 1) opened for writing: appends a line feed,
    // "// FileCheckCode = " and the 64 lower-case hexadecimal digits of the SHA-256 digest of
    // every byte the file holds. False, with nothing written, for another type, an object not
    // open for writing, or a file that cannot be read back whole; false (trace, error code
    // 0x42008134) when the line did not reach the file.
    bool AddSHA256CheckCode();

    // Runs the registered post-analysis functions over a parsed command.
    static bool PostAnalyseOneCommand(MMLCmdStruct& cmd);

private:
    friend class TScriptFileImplAccess;  // the library's internal view (not installed)
    struct Impl;                         // the object's state and steps (not installed)

    bool GetNextChar(char& c) override;
    std::string TracedSourceName() const override;
    bool ReadFailed() override;

    std::unique_ptr<Impl> m_pImpl;  // never null
};

}  // namespace NSXQ_script
