// The state and the steps of a script file object (TScriptFileImpl::Impl): everything the
// object holds but the command-text reader's own state (TScriptStream), kept out of the
// installed header so that the object's layout and its private steps are not its interface.
// The object forwards each public operation here; the steps reach the reader's state and the
// object's virtual operations through `m_self`, so that a subclass's overrides are still the
// ones called. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "cmdstore.h"
#include "commandtext.h"
#include "placerecorder.h"
#include "readbuffer.h"
#include "readscratch.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/orbos.h"

namespace NSXQ_script {

struct WriteScratch;  // the writer's reused scratch texts (fileimpl_write.cpp)

// Hidden: a nested class would otherwise take the object's export.
struct __attribute__((visibility("hidden"))) TScriptFileImpl::Impl {
    Impl(TScriptFileImpl& self, unsigned int scriptType);
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The public operations of the object, as it forwards them.
    bool GoToFirstCommand();
    bool GetOneCommand(TScriptCmd& cmd);
    bool WriteCommand(TScriptCmd& cmd);
    void WriteAnnotationCommand(const char* text);
    bool SetCurrNEID(unsigned long neId);
    bool SetPreConfitState(bool state);
    bool GetCmdCodeOfCurrCmdAndCheck(unsigned long& cmdCode);
    bool GetCmdCodeOfCurrCmd(unsigned long& cmdCode);
    void SendDescription(const char* text);
    uint64_t GetReadPosition() const;
    bool ResumeReadAt(uint64_t position, unsigned long line);
    unsigned long GetCurrNEID();
    void SetReadObserver(TScriptReadObserver* observer);
    bool OpenForRead(unsigned int scriptType, const char* dir, const char* fileName);
    unsigned long GetNEIDFromFileName(const char* fileName);
    bool RepeatGetOneCommand(TScriptCmd& cmd);
    unsigned long GetCmdCount();
    unsigned int GetAllCommands(std::vector<TScriptResult>& results);
    unsigned int GetMatchCommands(const std::list<RWCString>& keys, std::vector<TScriptResult>& results);
    bool PushOneCommand(TScriptCmd cmd);
    bool OpenForWrite(unsigned int scriptType, const char* dir, const char* fileName, int userId, bool writeHeader);
    bool SetWriteEncoding(const std::string& encoding);
    void SetWriteVersion(unsigned long version);
    bool OpenForWriteNoHead(const char* dir, const char* fileName, bool withHeaderMode);
    bool OpenForWriteNoHead(const char* dir, const char* fileName);
    bool OpenForWrite(unsigned int scriptType, const TFileReplacement& replacement, int userId, bool writeHeader);
    bool OpenForWriteNoHead(const TFileReplacement& replacement);
    bool FinishWrite();
    bool OpenForAppend(const char* dir, const char* srcName, const char* dstName);
    void ConvertMMLParaStruct(const MMLParaStruct& para, RWCString& name, std::vector<RWCString>& values);
    bool WriteScriptExporterInfo(unsigned int scriptType, const char* user);
    bool WriteHeader(const TScriptHeaderFacts& facts, int userId);
    bool GetEncodingFallback(std::string& text) const;
    bool AddSHA256CheckCode();

    // Values of m_nOpenMode: whether the open file is being written.
    enum : int { kOpenReading = 0, kOpenWriting = 1 };

    // The overrides of TScriptStream, for the object.
    bool GetNextChar(char& c);
    // Takes a failed read of the buffer as the file's read error (see GetReadError).
    bool ReadFailed();
    // Records `error` as the read error that ends the reading, with a trace.
    void NoteReadError(int error);
    // The buffer the reader takes the open file's bytes through, made on first use and
    // started afresh (at the stream's position) when the file is not the one it read.
    TReadBuffer& ReadBuffer();
    // Drops the buffered bytes: the next read starts at offset `offset` of the file.
    void ResetReadBuffer(uint64_t offset);
    bool FileToBegin();
    bool LoadNextCommandFromFile();
    void PostAndAnalyseOneCommand(const RWCString& text, int line, std::vector<TScriptResult>& results);
    // The reader's scratch, made on first use.
    TReadScratch& Scratch();
    // The one place where a command enters memory mode's store.
    void StoreCommand(const TScriptCmd& cmd);
    // The current command: the one read ahead in stream mode, else the store's element at the
    // position. False when there is none.
    bool HasCurrentCommand() const { return m_bHasAhead || m_nCurCmd != kNoCmd; }
    unsigned long CurrentCode() const;
    unsigned long CurrentLine() const;
    // Builds a copy of the current command into `cmd`. REQUIRES: HasCurrentCommand().
    void CopyCurrentCommand(TScriptCmd& cmd);
    // Moves the position on to the store's next element (none after the last).
    void StepToNextStored();
    std::string GetCmdName(RWCString& text);
    // Appends the parameter list in written form to `out`; `column` is shared with the caller
    // and nested lists and decides the line breaks.
    void WriteParaList(const std::vector<MMLParaStruct>& paraList, unsigned long& column, CommandText& out,
                       WriteScratch& scratch);

    // Reading steps. The next command text from the file's own buffer (the fast form of
    // GetNextCommandText) and its line, 0 at the end; `tooLong` tells a text beyond the limit,
    // given empty.
    unsigned long ReadCommandText(RWCString& text, bool& tooLong);
    // What became of one command text.
    enum AnalyseOutcome { kCmdBuilt, kCmdRefused, kCmdUnknown };
    // Parses `text`, runs the post-analysis functions and looks the name up; kCmdBuilt with
    // `cmd` holding the command (slot conversion done), kCmdUnknown with the name in `name`,
    // kCmdRefused with the reason in `name` when a bound refused it (empty otherwise).
    AnalyseOutcome AnalyseCommandText(const RWCString& text, unsigned long line, TScriptCmd& cmd, std::string& name);
    // The record of a refused command at `line`, with `reason` (may be null) as description.
    TScriptResult RefusedAt(unsigned long line, const char* reason = nullptr) const;
    // Memory mode: true and the command's bytes counted when `cmd` fits the file's budget;
    // false, with a trace and the reason in `reason`, when it would pass it.
    bool TakeIntoBudget(const TScriptCmd& cmd, unsigned long line, std::string& reason);
    // Tells the observer (if any) what became of the text just read.
    void TellObserver(const RWCString& text, CommandTextOutcome outcome);
    // GetAllCommands (null keys) and GetMatchCommands.
    unsigned int ReadRestOfFile(const std::list<RWCString>* keys, std::vector<TScriptResult>& results);

    // Converts `text` from UTF-8 to the file's encoding and writes it; false when the object
    // is not open for writing or not every byte was written. Null or empty texts write nothing.
    bool WriteString(const char* text);
    // Appends `text` (up to `length` bytes or its first zero byte) converted into the file's
    // encoding; a text that fits no encoding is appended unconverted, with a trace.
    void AppendForFile(std::string& out, const char* text, size_t length);
    // Appends a parameter's name (`lists` false) or value as the reader gives it back, in the
    // file's encoding (`quoted` is scratch); the length of that text before the conversion.
    size_t AppendWritable(CommandText& out, const std::string& text, bool lists, WriteScratch& scratch);
    // Writes the `length` bytes at `bytes` with one fwrite; false when the stream did not take
    // them all or has failed before.
    bool WriteBytes(const char* bytes, size_t length);
    // Traces the refusal of a text holding the board-info marker and records error code
    // 0x42008134; false.
    bool RefuseBoardInfoMarker(const std::string& name);
    // Notes and traces that the file did not take a command (`what`: "command", "comment" or
    // "annotation"; `name` the command's).
    void NoteWriteFailure(const char* what, const std::string& name);
    // The script version a reader of this file will take from what it holds so far (the
    // default when it names none or cannot be read back).
    unsigned long VersionAsRead();
    // The SHA-256 digest of the whole file as 64 hexadecimal digits; false when it cannot be
    // read back.
    bool DigestFile(std::string& hex);

    // Header steps. The slot flags come from the configured slot version (1.1 unless it is 0).
    void SetSlotFlagsFromCfg();
    // Closes what the object had open and opens dir/fileName for writing through a host file
    // of `mode`; false when the path is refused or the file cannot be opened.
    bool OpenWriteFile(const char* dir, const char* fileName, int mode, const NSXQ_util::CProcID& proc,
                       std::string& path);
    // The header of a new file of `scriptType` for user `userId`: slot flag, EMS version,
    // script version, then WriteScriptExporterInfo. True when every line was written.
    bool WriteMemberHeader(unsigned int scriptType, int userId);
    // Encoding and slot flags from the first 512 bytes of `fp`; the flags are only ever set.
    void GetScriptPara(FILE* fp, bool& slotFlag11, bool& hasSlotFlag);
    // m_ulVersion from the EMS version marker of the first 512 bytes; `fp` is rewound.
    void ScanScriptVersion(FILE* fp);
    // m_headerFacts from the probe and what the reader decided; `m_pFile` is rewound.
    void NoteHeaderFacts();
    // Stores m_ulVersion as the task flag "Script_Version" (when running in a task) and tells
    // the conversion store the file's slot flags.
    void PublishScriptVersion();
    // Drops the file: the host file object (which closes its stream), else the stream itself.
    // A file open for writing that fails to close is traced and gives error code 0x42008134;
    // false then.
    bool CloseFile();
    // Where a written file's NE ID and slot conversion come from: the name `neName`.
    void TakeWriteNEID(const char* neName);
    // Everything but the open file, the observer and the buffers (see the copy rules).
    void CopyFrom(const Impl& other);

    static constexpr size_t kNoCmd = ~size_t(0);

    unsigned int m_uiScriptType;
    std::unique_ptr<TCmdStore> m_pStore;  // memory mode's commands; never null
    size_t m_nCurCmd = kNoCmd;            // position in the store; kNoCmd: none
    TScriptCmd m_aheadCmd;                // stream mode: the command read ahead ...
    bool m_bHasAhead = false;             // ... when there is one
    FILE* m_pFile = nullptr;
    std::string m_strFileName;
    std::string m_strDir;
    int m_nOpenMode = kOpenReading;
    unsigned long m_ulVersion;
    unsigned long m_idCurNE = 0;
    bool m_bPreConfig = false;
    unsigned long m_ulCurLineNO = 0;
    bool m_bSlotFlag11 = false;
    bool m_bHasSlotFlag = false;
    bool m_bSlotConvert = false;
    bool m_bCurCmdChecked = false;
    bool m_bVersionChosen = false;  // SetWriteVersion was called: the header ignores the setting
    std::vector<unsigned long> m_neIdList;
    NSXQ_util::COrbAppFile* m_pAppFile = nullptr;
    bool m_bAllInMemory = true;
    std::vector<TScriptResult> m_cmdAnalyzedResult;
    bool m_bMarkerRefused = false;     // a text of the command under way holds the marker
    bool m_bEncodingFellBack = false;  // see GetEncodingFallback
    std::string m_strFallbackText;
    std::string m_strWriteFailure;  // see GetWriteFailure
    TScriptHeaderFacts m_headerFacts;
    std::string m_strWriteBuf;  // the command being written, reused from one command to the next
    TScriptReadObserver* m_pObserver = nullptr;
    std::unique_ptr<TPlaceRecorder> m_pPlaceRecorder;  // with an observer only
    std::unique_ptr<TReadBuffer> m_pReadBuffer;        // made at the first read; never copied
    std::unique_ptr<TReadScratch> m_pScratch;          // made at the first parse; never copied
    std::unique_ptr<char[]> m_pWriteBuffer;            // stdio's buffer of written files; never copied
    XQScriptLimits m_limits;                           // read by OpenForRead
    MMLParseError m_lastRefusal;                       // see GetLastRefusal
    int m_iReadError = 0;                              // see GetReadError
    uint64_t m_ulMemoryBudget = 0;                     // bytes of records memory mode may hold for the file
    uint64_t m_ulMemoryHeld = 0;                       // bytes of the records it read from the file so far
    uint64_t m_ulValuesBudget = ~uint64_t(0);          // names and values the file may expand to
    uint64_t m_ulValuesHeld = 0;                       // ... and those its commands took since the rewind
    TScriptFileImpl& m_self;                           // the object this is the state of
};

}  // namespace NSXQ_script
