// Reading commands from script files: opening, the command texts, their analysis, stream mode
// and memory mode.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <iterator>
#include <limits>
#include <list>
#include <utility>

#include <sys/stat.h>

#include "cmdstore.h"
#include "fileimpl_encoding.h"
#include "fileimpl_header.h"
#include "fileimpl_state.h"
#include "streamcut.h"
#include "mmlanalyse.h"
#include "mmlparser_scratch.h"
#include "placerecorder.h"
#include "readbuffer.h"
#include "recordbytes.h"
#include "readscratch.h"
#include "xqplatform/threadowned.h"
#include "scriptcutter.h"
#include "scriptutil/scriptcheckcode.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptfilename.h"
#include "scriptutil/slotconvert.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/hostapi.h"
#include "utf8check.h"

namespace NSXQ_script {

namespace {

// Recorded for a command that the analysis refused.
constexpr uint32_t kCmdRefusedError = 0x41017307;

// The process identity under which script files are opened.
constexpr unsigned short kScriptProcType = 3022;

// A failed conversion traces the text; a damaged file must not flood the trace with
// megabytes, so longer texts are cut there (the text used is never cut).
constexpr size_t kMaxTracedText = 4096;

// Bytes of storage the conversion room of a thread keeps from one text to the next.
constexpr size_t kMaxKeptConversionRoom = 64 * 1024;

// Room a thread keeps for conversions: the texts trade their storage with it, so converting
// command after command allocates nothing.
struct TConversionRoom {
    std::string part, converted, joined;

    // Storage that one huge text made large is not kept.
    void Bound() {
        for (std::string* room : {&part, &converted, &joined})
            if (room->capacity() > kMaxKeptConversionRoom) std::string().swap(*room);
    }
};

// The conversion of `raw[from, to)` from `encoding` to UTF-8, with the bytes around it as they
// are, into `room.joined`; false when that part is not valid in `encoding`.
bool ConvertPart(const std::string& raw, size_t from, size_t to, const char* encoding, TConversionRoom& room) {
    room.part.assign(raw, from, to - from);
    if (OrbGlobalUtils::OrbCodeSetConvert(encoding, kScriptEncodingUTF8, room.part, room.converted) != 0) return false;
    room.joined.assign(raw.data(), from);
    room.joined += room.converted;
    room.joined.append(raw, to, std::string::npos);
    return true;
}

// `raw` from the file's encoding to UTF-8 in place. ASCII is the same in all three encodings,
// and well-formed UTF-8 in a UTF-8 file is its own conversion: neither goes through iconv, and
// only the part from the first byte beyond ASCII to the last (and the byte after it, which may
// be the trail byte of a GBK character) is converted. A text valid in neither the file's
// encoding nor the other one is kept as its raw bytes after a trace: stored files rely on
// that. False when the text was not valid in the file's own encoding.
bool ConvertToUTF8(std::string& raw, const std::string& encoding) {
    if (SameInUtf8(raw.data(), raw.size(), encoding)) return true;
    const size_t from = AsciiPrefixLength(raw.data(), raw.size());  // a byte beyond ASCII is there
    size_t to = raw.size();
    while (static_cast<unsigned char>(raw[to - 1]) < 0x80) --to;
    if (to < raw.size()) ++to;
    TConversionRoom* kept = NSXQ_util::ThreadOwned<TConversionRoom>();
    std::unique_ptr<TConversionRoom> own(kept ? nullptr : new TConversionRoom);  // while the thread ends
    TConversionRoom& room = kept ? *kept : *own;
    bool converted = false;
    bool declared = false;
    if (ConvertPart(raw, from, to, encoding.c_str(), room)) {
        converted = declared = true;
    } else if (ConvertPart(raw, from, to, OtherEncoding(encoding), room)) {
        converted = true;
    }
    if (converted) raw.swap(room.joined);
    room.Bound();
    if (converted) return declared;
    std::string shown = raw.size() > kMaxTracedText ? raw.substr(0, kMaxTracedText) + "..." : raw;
    XQTRACE("Script Import string convert falied\xA3\xA1 %s, %s.", shown.c_str(), encoding.c_str());
    return false;
}

// Blanks off both ends, in place.
void StripBlanks(std::string& text) {
    size_t end = text.find_last_not_of(' ');
    if (end == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(end + 1);
    text.erase(0, text.find_first_not_of(' '));
}

bool ContainsAnyKey(const RWCString& text, const std::list<RWCString>& keys) {
    for (const RWCString& key : keys)
        if (text.std().find(key.std()) != std::string::npos) return true;
    return false;
}

// Room a command text starts with: most texts fit, the long ones grow from there.
constexpr size_t kRawReserve = 512;

// The stream's line counter as the line of a result record.
int32_t ResultLine(unsigned long line) { return static_cast<int32_t>(static_cast<uint32_t>(line)); }

}  // namespace

template <class Source>
unsigned long TScriptStreamCut::Take(TScriptStream& stream, Source& source, RWCString& text, bool& tooLong,
                                     TPlaceRecorder* places) {
    tooLong = false;
    std::string& raw = stream.m_pCut->raw;
    if (raw.capacity() < kRawReserve) raw.reserve(kRawReserve);
    if (places) places->Begin(&raw, &stream.m_nReadState, stream.m_strEncoding);
    const CutEnd end = CutCommandTextFrom(source, stream.m_nReadState, stream.m_ulLineNum,
                                          stream.m_strEncoding == kScriptEncodingGBK, stream.m_pCut->maxText, raw);
    if (places) places->Sync();  // the last bytes kept, before the text changes
    if (end == CutEnd::kNone) return 0;
    // Input that ends inside a string gives the text up to there.
    const bool inString = stream.m_nReadState == kReadQuoted || stream.m_nReadState == kReadEscaped;
    if (end == CutEnd::kTooLong) {
        tooLong = true;
        XQTRACE("Script command longer than %zu bytes refused, file %s, line %lu.", stream.m_pCut->maxText,
                stream.TracedSourceName().c_str(), stream.m_ulLineNum);
        if (places) places->End(raw, stream.m_ulLineNum, false, false);
    } else {
        // A text that is its own conversion cannot fail it: the recorder need not look at it.
        const bool same = SameInUtf8(raw.data(), raw.size(), stream.m_strEncoding);
        if (places && !same) places->NoteRawText(raw);
        const bool declared = same || ConvertToUTF8(raw, stream.m_strEncoding);
        if (places) places->End(raw, stream.m_ulLineNum, inString, !declared);
        StripBlanks(raw);
    }
    // The text's old room becomes the room of the next cut.
    text.std().swap(raw);
    return stream.m_ulLineNum;
}

TScriptStream::TScriptStream() : m_pCut(new Cut) {}

TScriptStream::TScriptStream(const TScriptStream& other)
    : m_nReadState(other.m_nReadState),
      m_ulLineNum(other.m_ulLineNum),
      m_strEncoding(other.m_strEncoding),
      m_pCut(new Cut{other.m_pCut->maxText, std::string()}) {}

TScriptStream& TScriptStream::operator=(const TScriptStream& other) {
    m_nReadState = other.m_nReadState;
    m_ulLineNum = other.m_ulLineNum;
    m_strEncoding = other.m_strEncoding;
    m_pCut->maxText = other.m_pCut->maxText;
    return *this;
}

TScriptStream::~TScriptStream() = default;

unsigned long TScriptStream::GetNextCommandText(RWCString& text) {
    auto next = [this](char& c) { return GetNextChar(c); };
    cutter_detail::TByteOnlySource<decltype(next)> source{next};
    bool tooLong = false;
    const unsigned long line = TScriptStreamCut::Take(*this, source, text, tooLong);
    // A text that a failed read cut short is no command text.
    return ReadFailed() ? 0 : line;
}

TReadBuffer& TScriptFileImpl::Impl::ReadBuffer() {
    if (!m_pReadBuffer) m_pReadBuffer.reset(new TReadBuffer);
    if (m_pReadBuffer->File() != m_pFile) {
        const long at = m_pFile ? std::ftell(m_pFile) : 0;
        m_pReadBuffer->Attach(m_pFile, at > 0 ? static_cast<uint64_t>(at) : 0);
    }
    return *m_pReadBuffer;
}

void TScriptFileImpl::Impl::ResetReadBuffer(uint64_t offset) {
    if (m_pReadBuffer) m_pReadBuffer->Attach(m_pFile, offset);
}

uint64_t TScriptFileImpl::Impl::GetReadPosition() const {
    return m_pFile && m_pReadBuffer && m_pReadBuffer->File() == m_pFile ? m_pReadBuffer->Offset() : 0;
}

bool TScriptFileImpl::Impl::ResumeReadAt(uint64_t position, unsigned long line) {
    if (m_bAllInMemory || !m_pFile || m_iReadError != 0 || line == 0) return false;
    if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    m_bCurCmdChecked = false;
    // A command text ends outside strings and comments: the reader's state there is plain.
    m_self.m_nReadState = kReadPlain;
    m_self.m_ulLineNum = line;
    if (m_pPlaceRecorder) m_pPlaceRecorder->Rewind(line);
    if (::fseeko(m_pFile, static_cast<off_t>(position), SEEK_SET) != 0) {
        m_bHasAhead = false;
        ResetReadBuffer(position);
        return false;
    }
    ResetReadBuffer(position);
    LoadNextCommandFromFile();
    return m_iReadError == 0;
}

bool TScriptFileImpl::Impl::GetNextChar(char& c) {
    if (!m_pFile || m_iReadError != 0) return false;
    return ReadBuffer().Next(c);
}

bool TScriptFileImpl::Impl::ReadFailed() {
    if (m_iReadError != 0) return true;
    if (!m_pReadBuffer || m_pReadBuffer->Error() == 0) return false;
    NoteReadError(m_pReadBuffer->Error());
    return true;
}

void TScriptFileImpl::Impl::NoteReadError(int error) {
    m_iReadError = error;
    XQTRACE("Script file read error, the reading ends!filename:%s, lasterr:%d\n", m_strFileName.c_str(), error);
}

unsigned long TScriptFileImpl::Impl::ReadCommandText(RWCString& text, bool& tooLong) {
    tooLong = false;
    if (!m_pFile || m_iReadError != 0) return 0;
    // The object is used by one thread at a time: its buffer is the cutter's window.
    unsigned long line = 0;
    if (!m_pPlaceRecorder) {
        line = TScriptStreamCut::Take(m_self, ReadBuffer(), text, tooLong);
    } else {
        TPlaceTrackingSource<TReadBuffer> source(ReadBuffer(), *m_pPlaceRecorder);
        line = TScriptStreamCut::Take(m_self, source, text, tooLong, m_pPlaceRecorder.get());
    }
    // A text that a failed read cut short is dropped, never analysed: the reading ends here.
    return m_self.ReadFailed() ? 0 : line;
}

void TScriptFileImpl::Impl::SetReadObserver(TScriptReadObserver* observer) {
    m_pObserver = observer;
    if (!observer) {
        m_pPlaceRecorder.reset();
        return;
    }
    if (!m_pPlaceRecorder) m_pPlaceRecorder.reset(new TPlaceRecorder);
}

void TScriptFileImpl::Impl::TellObserver(const RWCString& text, CommandTextOutcome outcome) {
    if (m_pObserver && m_pPlaceRecorder) m_pObserver->OnCommandText(text, m_pPlaceRecorder->Places(), outcome);
}

bool TScriptFileImpl::Impl::OpenForRead(unsigned int, const char* dir, const char* fileName) {
    if (!fileName) return false;
    m_bAllInMemory = false;
    m_idCurNE = GetNEIDFromFileName(fileName);
    if (m_idCurNE == 0) {
        m_bSlotConvert = true;
    } else if (XQConvertDataStorage* store = XQConvertDataStorage::Instance()) {
        if (store->IsNEINDEVMap(m_idCurNE)) m_bSlotConvert = true;
    }
    std::string path;
    if (dir && *dir) {
        path = std::string(dir) + "/" + fileName;
        m_strDir = dir;
    } else {
        if (!*fileName) return false;
        path = fileName;
        m_strDir.clear();
    }
    m_strFileName = fileName;
    m_nOpenMode = kOpenReading;
    // A host file object that already holds this very file open (written and now read back)
    // is used as it is; any other file the object had is closed, so that the object never
    // reads a file other than the one named here.
    if (m_pAppFile && (m_pAppFile->GetResult() != 0 || m_pAppFile->GetPath() != path)) CloseFile();
    if (!m_pAppFile) {
        CloseFile();
        m_pAppFile = new NSXQ_util::COrbAppFile(path.c_str(), NSXQ_util::COrbAppFile::ModeRead, 0,
                                                NSXQ_util::CProcID(kScriptProcType, 0));
        if (m_pAppFile->GetResult() != 0) return false;
    }
    m_pFile = m_pAppFile->GetFile();
    m_iReadError = 0;
    m_self.m_nReadState = kReadPlain;
    m_self.m_ulLineNum = 1;
    m_limits = ReadScriptLimits();
    m_ulMemoryHeld = 0;
    struct stat st {};
    const uint64_t fileBytes =
        m_pFile && ::fstat(fileno(m_pFile), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    m_ulMemoryBudget = MemoryModeBudget(m_limits, fileBytes);
    m_ulValuesBudget = FileValuesBudget(m_limits, fileBytes);
    m_ulValuesHeld = 0;
    if (m_pPlaceRecorder) m_pPlaceRecorder->Rewind();
    m_headerFacts = TScriptHeaderFacts();
    if (m_pFile) {
        GetScriptPara(m_pFile, m_bSlotFlag11, m_bHasSlotFlag);
        ScanScriptVersion(m_pFile);
        NoteHeaderFacts();  // leaves the stream at its start
        ResetReadBuffer(0);
        // A header that could not be read leaves nothing to go by: the file is not opened.
        if (m_iReadError != 0) {
            NoteReadError(m_iReadError);
            PublishScriptVersion();
            errno = m_iReadError;
            return false;
        }
    } else {
        int err = errno;
        XQTRACE("Open Script File for read error!filename:%s, lasterr:%d\n", path.c_str(), err);
    }
    PublishScriptVersion();
    return m_pFile != nullptr;
}

void TScriptFileImpl::Impl::NoteHeaderFacts() {
    ReadHeaderLines(ReadHeadProbe(m_pFile, &m_iReadError), m_headerFacts);
    m_headerFacts.encoding = m_self.m_strEncoding;
    m_headerFacts.hasSlotFlag = m_bHasSlotFlag;
    m_headerFacts.slotFlag11 = m_bSlotFlag11;
    m_headerFacts.version = m_ulVersion;
    m_headerFacts.closedByCheckCode = EndsWithCheckCode(m_pFile, &m_iReadError);
    std::fseek(m_pFile, 0, SEEK_SET);
}

unsigned long TScriptFileImpl::Impl::GetNEIDFromFileName(const char* fileName) {
    return GetPhyIDFromScriptFileName(fileName);
}

bool TScriptFileImpl::Impl::FileToBegin() {
    m_self.m_nReadState = kReadPlain;
    m_self.m_ulLineNum = 1;
    m_ulValuesHeld = 0;  // each reading of the file has the whole budget
    if (m_pPlaceRecorder) m_pPlaceRecorder->Rewind();
    if (!m_pFile) return false;
    const bool rewound = std::fseek(m_pFile, 0, SEEK_SET) == 0;
    ResetReadBuffer(0);
    return rewound;
}

TScriptResult TScriptFileImpl::Impl::RefusedAt(unsigned long line, const char* reason) const {
    TScriptResult result;
    result.fileName = m_strFileName;
    result.lineNo = ResultLine(line);
    result.errorCode = kCmdRefusedError;
    if (reason) result.description = reason;
    return result;
}

TReadScratch& TScriptFileImpl::Impl::Scratch() {
    if (!m_pScratch) m_pScratch.reset(new TReadScratch);
    return *m_pScratch;
}

bool TScriptFileImpl::Impl::TakeIntoBudget(const TScriptCmd& cmd, unsigned long line, std::string& reason) {
    const uint64_t bytes = ExactRecordBytes(cmd.GetParaList()) + sizeof(TScriptCmd);
    if (bytes <= m_ulMemoryBudget - m_ulMemoryHeld) {
        m_ulMemoryHeld += bytes;
        return true;
    }
    reason = "records of the file beyond the memory budget of " + std::to_string(m_ulMemoryBudget) + " bytes";
    XQTRACE("Script command refused, file %s, line %lu: %s (it needs %llu bytes, %llu held).", m_strFileName.c_str(),
            line, reason.c_str(), static_cast<unsigned long long>(bytes),
            static_cast<unsigned long long>(m_ulMemoryHeld));
    return false;
}

TScriptFileImpl::Impl::AnalyseOutcome TScriptFileImpl::Impl::AnalyseCommandText(const RWCString& text,
                                                                                unsigned long line, TScriptCmd& cmd,
                                                                                std::string& name) {
    name.clear();
    TReadScratch& scratch = Scratch();
    MMLCmdStruct& parsed = scratch.parsed;
    // The parse takes its list from `cmd` (whose records go back into the pool) and gives
    // `cmd` the parsed one: no list is made for a command that already had one.
    parsed.paraList.swap(cmd.m_paraList);
    MMLParseError& error = m_lastRefusal;
    // The parse stops where the file's budget of names and values would be passed, so that a
    // file of ranges costs no more than its budget once it is spent.
    const uint64_t left = m_ulValuesBudget - m_ulValuesHeld;
    const size_t bound = left < m_limits.maxCommandValues ? static_cast<size_t>(left) : m_limits.maxCommandValues;
    const int refused = AnalyseCommandWithin(text, parsed, error, bound == 0 ? 1 : bound, &scratch.parse);
    const bool overBudget =
        refused ? scratch.parse.valueBoundHit && bound < m_limits.maxCommandValues : scratch.parse.valueCount > left;
    if (overBudget) {
        error = MMLParseError();
        error.message = "names and values of the file beyond its budget of " + std::to_string(m_ulValuesBudget);
    }
    if (refused || overBudget) {
        // A bound leaves `expected` empty: its reason goes with the record.
        if (error.expected.empty()) {
            name = error.message;
            XQTRACE("Script command refused, file %s, line %lu: %s.", m_strFileName.c_str(), line, name.c_str());
        }
        return kCmdRefused;
    }
    m_ulValuesHeld += scratch.parse.valueCount;
    if (!PostAnalyseOneCommand(parsed)) {
        error = MMLParseError();
        error.message = "command \"" + parsed.cmdName.std() + "\" refused by a post-analysis check";
        return kCmdRefused;
    }
    unsigned long code = 0;
    if (!CmdNameConvert::GetCorrespondCmdID(parsed.cmdName.data(), code)) {
        name = parsed.cmdName.std();
        return kCmdUnknown;
    }
    cmd.m_paraList.swap(parsed.paraList);
    cmd.m_pParaList = &cmd.m_paraList;
    cmd.m_ulCmdCode = code;
    cmd.m_ulLineNO = line;
    if (m_bSlotConvert) ConvertCmdSlot(cmd);
    return kCmdBuilt;
}

bool TScriptFileImpl::Impl::LoadNextCommandFromFile() {
    // Stream mode holds the command read ahead and nothing else: commands pushed meanwhile
    // are dropped with it.
    m_bHasAhead = false;
    m_pStore->Clear();
    m_nCurCmd = kNoCmd;
    RWCString& text = Scratch().text;
    bool tooLong = false;
    std::string name;
    for (unsigned long line = ReadCommandText(text, tooLong); line != 0; line = ReadCommandText(text, tooLong)) {
        if (tooLong) {
            m_cmdAnalyzedResult.push_back(RefusedAt(line));
            TellObserver(text, CommandTextOutcome::kTooLong);
            continue;
        }
        switch (AnalyseCommandText(text, line, m_aheadCmd, name)) {
        case kCmdBuilt:
            TellObserver(text, CommandTextOutcome::kBuilt);
            m_bHasAhead = true;
            return true;
        case kCmdRefused:
            m_cmdAnalyzedResult.push_back(RefusedAt(line, name.empty() ? nullptr : name.c_str()));
            TellObserver(text, CommandTextOutcome::kRefused);
            break;
        case kCmdUnknown:  // commands of other releases pass silently here
            TellObserver(text, CommandTextOutcome::kUnknown);
            break;
        }
    }
    return false;
}

unsigned long TScriptFileImpl::Impl::CurrentCode() const {
    return m_bHasAhead ? m_aheadCmd.GetCmdCode() : m_pStore->Code(m_nCurCmd);
}

unsigned long TScriptFileImpl::Impl::CurrentLine() const {
    return m_bHasAhead ? m_aheadCmd.GetLineNO() : m_pStore->Line(m_nCurCmd);
}

void TScriptFileImpl::Impl::CopyCurrentCommand(TScriptCmd& cmd) {
    if (m_bHasAhead) {
        cmd = m_aheadCmd;
    } else {
        m_pStore->Load(m_nCurCmd, cmd, Scratch().pool);
    }
}

void TScriptFileImpl::Impl::StepToNextStored() {
    m_nCurCmd = m_nCurCmd + 1 < m_pStore->Count() ? m_nCurCmd + 1 : kNoCmd;
}

bool TScriptFileImpl::Impl::GoToFirstCommand() {
    m_bCurCmdChecked = false;
    if (m_bAllInMemory) {
        m_nCurCmd = m_pStore->Count() > 0 ? 0 : kNoCmd;
        return m_nCurCmd != kNoCmd;
    }
    FileToBegin();
    LoadNextCommandFromFile();
    return m_iReadError == 0;
}

bool TScriptFileImpl::Impl::GetOneCommand(TScriptCmd& cmd) {
    if (!HasCurrentCommand()) return false;
    m_ulCurLineNO = CurrentLine();
    m_bCurCmdChecked = false;
    if (m_bHasAhead) {
        // The command read ahead is dropped by the next read anyway: hand it over, and keep
        // the caller's old lists for the next parse.
        Scratch().pool.Reclaim(cmd.m_paraList);
        cmd.m_paraList.swap(m_aheadCmd.m_paraList);
        cmd.m_pParaList = &cmd.m_paraList;
        cmd.m_ulCmdCode = m_aheadCmd.m_ulCmdCode;
        cmd.m_ulLineNO = m_aheadCmd.m_ulLineNO;
    } else {
        CopyCurrentCommand(cmd);
        StepToNextStored();
    }
    if (!m_bAllInMemory) LoadNextCommandFromFile();
    return true;
}

bool TScriptFileImpl::Impl::RepeatGetOneCommand(TScriptCmd& cmd) {
    if (!HasCurrentCommand()) return false;
    CopyCurrentCommand(cmd);
    m_ulCurLineNO = CurrentLine();
    m_bCurCmdChecked = false;
    return true;
}

bool TScriptFileImpl::Impl::GetCmdCodeOfCurrCmd(unsigned long& cmdCode) {
    if (!HasCurrentCommand()) return false;
    cmdCode = CurrentCode();
    m_ulCurLineNO = CurrentLine();
    return true;
}

bool TScriptFileImpl::Impl::GetCmdCodeOfCurrCmdAndCheck(unsigned long& cmdCode) {
    if (m_bCurCmdChecked) {
        // Looked at before and taken by nobody: skip it.
        TScriptCmd skipped;
        if (!m_self.GetOneCommand(skipped)) return false;
    }
    m_bCurCmdChecked = true;
    return m_self.GetCmdCodeOfCurrCmd(cmdCode);
}

std::string TScriptFileImpl::Impl::GetCmdName(RWCString& text) {
    const std::string& s = text.std();
    size_t colon = s.find(':');
    size_t open = s.find(":{");
    if (colon == std::string::npos || open == std::string::npos || open == 0) return std::string();
    return s.substr(colon + 1, open - 1);
}

unsigned long TScriptFileImpl::Impl::GetCmdCount() {
    FileToBegin();
    unsigned long count = 0;
    RWCString text;
    bool tooLong = false;
    while (ReadCommandText(text, tooLong) != 0) {
        if (tooLong) continue;
        unsigned long code = 0;
        if (CmdNameConvert::GetCorrespondCmdID(GetCmdName(text).c_str(), code)) ++count;
    }
    FileToBegin();
    return count;
}

void TScriptFileImpl::Impl::StoreCommand(const TScriptCmd& cmd) {
    m_pStore->Append(cmd.GetCmdCode(), cmd.GetLineNO(), cmd.GetParaList());
}

void TScriptFileImpl::Impl::PostAndAnalyseOneCommand(const RWCString& text, int line,
                                                     std::vector<TScriptResult>& results) {
    TScriptCmd& cmd = Scratch().built;
    std::string name;
    const unsigned long at = static_cast<unsigned long>(static_cast<uint32_t>(line));
    switch (AnalyseCommandText(text, at, cmd, name)) {
    case kCmdBuilt:
        TellObserver(text, CommandTextOutcome::kBuilt);
        if (TakeIntoBudget(cmd, at, name)) {
            StoreCommand(cmd);
        } else {
            results.push_back(RefusedAt(at, name.c_str()));
        }
        break;
    case kCmdRefused:
        results.push_back(RefusedAt(at, name.empty() ? nullptr : name.c_str()));
        TellObserver(text, CommandTextOutcome::kRefused);
        break;
    case kCmdUnknown:
        XQTRACE("This script file maybe include old commands:%s.\n", name.c_str());
        TellObserver(text, CommandTextOutcome::kUnknown);
        break;
    }
}

unsigned int TScriptFileImpl::Impl::GetAllCommands(std::vector<TScriptResult>& results) {
    return ReadRestOfFile(nullptr, results);
}

unsigned int TScriptFileImpl::Impl::GetMatchCommands(const std::list<RWCString>& keys,
                                                     std::vector<TScriptResult>& results) {
    return ReadRestOfFile(&keys, results);
}

unsigned int TScriptFileImpl::Impl::ReadRestOfFile(const std::list<RWCString>* keys,
                                                   std::vector<TScriptResult>& results) {
    if (m_bHasAhead) {
        // The command read ahead comes first, before any pushed since.
        TCmdStore pushed;
        std::swap(pushed, *m_pStore);
        StoreCommand(m_aheadCmd);
        m_pStore->AppendAll(pushed);
        m_bHasAhead = false;
        Scratch().pool.Reclaim(m_aheadCmd.m_paraList);
    }
    RWCString& text = Scratch().text;
    bool tooLong = false;
    for (unsigned long line = ReadCommandText(text, tooLong); line != 0; line = ReadCommandText(text, tooLong)) {
        // An over-long text is a damaged file: reported whatever keys were asked for.
        if (tooLong) {
            results.push_back(RefusedAt(line));
            TellObserver(text, CommandTextOutcome::kTooLong);
            continue;
        }
        if (!keys || ContainsAnyKey(text, *keys)) PostAndAnalyseOneCommand(text, ResultLine(line), results);
    }
    // A file that could not be read to its end is not held in part.
    if (m_iReadError != 0) m_pStore->Clear();
    m_ulCurLineNO = 0;
    m_nCurCmd = m_pStore->Count() > 0 ? 0 : kNoCmd;
    m_bCurCmdChecked = false;
    m_bAllInMemory = true;
    return static_cast<unsigned int>(m_pStore->Count());
}

bool TScriptFileImpl::Impl::PushOneCommand(TScriptCmd cmd) {
    StoreCommand(cmd);
    return true;
}

bool TScriptFileImpl::PostAnalyseOneCommand(MMLCmdStruct& cmd) { return RunPostAnalyseFuncs(cmd); }

}  // namespace NSXQ_script
