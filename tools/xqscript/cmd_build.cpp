// xqscript build IN -o OUT: a script made from the JSON forms that dump prints (one document,
// or JSON Lines of one command each), written through the library's writers.
//
// What was written is read back with the library's reader and compared with the input, so a
// value the writer or the file's encoding cannot carry is reported at its JSON line and
// pointer instead of reaching a script that imports something else. On any error the output
// file is not created (or left as it was).
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalogue.h"
#include "command_json.h"
#include "input_file.h"
#include "mml_text.h"
#include "script_target.h"
#include "standard_output.h"
#include "progress_bar.h"
#include "script_source.h"
#include "tool.h"

namespace xqscript {
namespace {

using nlohmann::json;

struct BuildArgs {
    std::string in, out, encoding;
    unsigned int type = 0;  // 0: from the output's file name, else 1
    bool seal = false;
};

// Where a fault of the input is: the line of the input (0 when unknown, as inside a document),
// the column (0 when unknown) and the JSON pointer of the offending element.
struct Place {
    unsigned long line = 0;
    std::string pointer;
    unsigned long column = 0;
};

class InputFault {
public:
    InputFault(Place place, std::string message) : m_place(std::move(place)), m_message(std::move(message)) {}
    // "FILE:LINE:COL: error: POINTER: message", the parts that are unknown left out.
    std::string Text(const std::string& file, const char* severity = "error") const {
        std::string where = file;
        if (m_place.line) where += ":" + std::to_string(m_place.line);
        if (m_place.line && m_place.column) where += ":" + std::to_string(m_place.column);
        return where + ": " + severity + ": " + (m_place.pointer.empty() ? "" : m_place.pointer + ": ") + m_message;
    }

private:
    Place m_place;
    std::string m_message;
};

// One command of the input and where it came from.
struct InputCommand {
    json value;
    Place place;
};

// The input: its first line decides the form. A line that is a whole JSON object with a
// "name" starts JSON Lines; anything else is the start of one document {"commands": [...]}.
class JsonInput {
public:
    // False, with the reason said, when `path` cannot be read (a directory, a device).
    bool Open(const std::string& path) {
        if (!m_source.Open(path, "build")) return false;
        m_name = m_source.Name();
        m_file.open(m_source.Path(), std::ios::binary);
        m_in = &m_file;
        if (!m_file.is_open()) Error(CannotOpen(m_name));
        return m_file.is_open();
    }
    const std::string& Name() const { return m_name; }
    // The encoding the document names ("" for JSON Lines or none).
    std::string DocumentEncoding() const { return m_encoding; }

    // Reads the first line, or the whole document. Throws InputFault.
    void Start() {
        std::string first;
        while (first.find_first_not_of(" \t\r") == std::string::npos && std::getline(*m_in, first)) ++m_ulLine;
        json line = json::parse(first, nullptr, false);
        if (line.is_object() && line.contains("name")) {
            m_bLines = true;
            m_pending = InputCommand{std::move(line), Place{m_ulLine, ""}};
            m_bHavePending = true;
            return;
        }
        std::string text = first + "\n";
        const unsigned long firstLine = m_ulLine > 0 ? m_ulLine : 1;
        text.append(std::istreambuf_iterator<char>(*m_in), std::istreambuf_iterator<char>());
        ParseDocument(text, firstLine);
    }

    // The next command; false at the end. Throws InputFault.
    bool Next(InputCommand& out) {
        if (m_bHavePending) {
            m_bHavePending = false;
            out = std::move(m_pending);
            return true;
        }
        if (!m_bLines) {
            if (m_nNext >= m_document.size()) return false;
            out = InputCommand{std::move(m_document[m_nNext]), Place{0, "/commands/" + std::to_string(m_nNext)}};
            ++m_nNext;
            return true;
        }
        std::string text;
        while (std::getline(*m_in, text)) {
            ++m_ulLine;
            if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
            out = InputCommand{ParseLine(text), Place{m_ulLine, ""}};
            return true;
        }
        return false;
    }

private:
    // A parse error in `text`, whose first line is line `firstLine` of the input, at its line and column.
    [[noreturn]] void ParseFault(const json::parse_error& e, const std::string& text, unsigned long firstLine) {
        unsigned long line = firstLine, column = 1;
        const size_t end = e.byte > 0 ? std::min<size_t>(e.byte - 1, text.size()) : 0;
        for (size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        std::string what = e.what();
        size_t colon = what.rfind(": ");
        std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
        throw InputFault(Place{line, "", column}, "malformed JSON: " + reason);
    }

    json ParseLine(const std::string& text) {
        try {
            return json::parse(text);
        } catch (const json::parse_error& e) { ParseFault(e, text, m_ulLine); }
    }

    void ParseDocument(const std::string& text, unsigned long firstLine) {
        json doc;
        try {
            doc = json::parse(text);
        } catch (const json::parse_error& e) { ParseFault(e, text, firstLine); }
        if (!doc.is_object() || !doc.contains("commands") || !doc["commands"].is_array())
            throw InputFault(Place{0, "/commands"},
                             "expected a document with an array \"commands\" or JSON Lines of commands");
        if (doc.contains("encoding") && doc["encoding"].is_string()) m_encoding = doc["encoding"].get<std::string>();
        m_document = std::move(doc["commands"].get_ref<json::array_t&>());
    }

    InputFile m_source;  // standard input and pipes are read whole first, as every input
    std::ifstream m_file;
    std::istream* m_in = nullptr;
    std::string m_name, m_encoding;
    unsigned long m_ulLine = 0;
    bool m_bLines = false;
    bool m_bHavePending = false;
    InputCommand m_pending;
    json::array_t m_document;
    size_t m_nNext = 0;
};

// The members of an object that make a command or parameter, in dump's form: "values" and
// "groups" only when not empty. Everything else ("line", "code") is not part of the command.
json Normalised(const json& params);

json NormalisedParameter(const json& para) {
    json out = {{"name", para.value("name", json())}};
    if (para.contains("values") && !para["values"].empty()) out["values"] = para["values"];
    if (para.contains("groups") && !para["groups"].empty()) {
        out["groups"] = json::array();
        for (const auto& group : para["groups"]) out["groups"].push_back(Normalised(group));
    }
    return out;
}

json Normalised(const json& params) {
    json out = json::array();
    for (const auto& para : params) out.push_back(NormalisedParameter(para));
    return out;
}

json CommandOf(const json& command) {
    return {{"name", command["name"]}, {"parameters", Normalised(command.value("parameters", json::array()))}};
}

// A value by the library's value rule: what reads back as exactly the JSON value, or the
// rule's reason at the value's place.
XQValue ValueOf(const json& value, const Place& at, const NSXQ_script::TScriptTextTarget& target) {
    XQValue out;
    std::string reason;
    bool made = false;
    if (value.is_number_float()) made = NSXQ_script::MakeScriptValue(value.get<double>(), out, reason);
    else if (value.is_number_unsigned())  // beyond the rule's range from 2^31 on, whatever its size
        made = NSXQ_script::MakeScriptValue(
            static_cast<long long>(std::min<unsigned long long>(value.get<unsigned long long>(), INT64_MAX)), out,
            reason);
    else if (value.is_number_integer()) made = NSXQ_script::MakeScriptValue(value.get<long long>(), out, reason);
    else if (value.is_string()) made = NSXQ_script::MakeScriptValue(value.get<std::string>(), target, out, reason);
    else throw InputFault(at, "expected a number or a text, got " + std::string(value.type_name()));
    if (!made) throw InputFault(at, reason);
    return out;
}

// A parameter's name in its written form, refused when the rule finds no script text for it.
XQValue NameOf(const std::string& name, const Place& at, const NSXQ_script::TScriptTextTarget& target) {
    std::string text, reason;
    if (!NSXQ_script::ScriptValueText(name, target, text, reason)) throw InputFault(at, reason);
    std::string escaped;
    NSXQ_script::ConvertSpecialCharInStr(escaped, name);
    return XQValue(WrittenValue(XQValue(std::move(escaped), false)), false);
}

Place Below(const Place& at, const std::string& key) { return Place{at.line, at.pointer + "/" + key}; }
Place Below(const Place& at, size_t index) { return Below(at, std::to_string(index)); }
Place Below(const Place& at, const std::string& key, size_t index) { return Below(Below(at, key), index); }

void ArrayMember(const json& object, const char* key, const Place& at) {
    if (object.contains(key) && !object[key].is_array()) throw InputFault(Below(at, key), "expected an array");
}

NSXQ_script::MMLParaList ParaListOf(const json& params, const Place& at, const NSXQ_script::TScriptTextTarget& target) {
    if (!params.is_array()) throw InputFault(at, "expected an array of parameters");
    NSXQ_script::MMLParaList list;
    for (size_t i = 0; i < params.size(); ++i) {
        const json& p = params[i];
        const Place here = Below(at, i);
        if (!p.is_object()) throw InputFault(here, "expected a parameter {\"name\": ..., \"values\": [...]}");
        if (!p.contains("name") || !p["name"].is_string() || p["name"].get_ref<const std::string&>().empty())
            throw InputFault(Below(here, "name"), "expected the parameter's name as a text");
        ArrayMember(p, "values", here);
        ArrayMember(p, "groups", here);
        NSXQ_script::MMLParaStruct para;
        para.paraName = NameOf(p["name"].get<std::string>(), Below(here, "name"), target);
        const json& values = p.value("values", json::array());
        for (size_t v = 0; v < values.size(); ++v)
            para.paraValues.push_back(ValueOf(values[v], Below(here, "values", v), target));
        const json& groups = p.value("groups", json::array());
        for (size_t g = 0; g < groups.size(); ++g)
            para.objectGroups.push_back(ParaListOf(groups[g], Below(here, "groups", g), target));
        if (para.paraValues.empty() && para.objectGroups.empty())
            throw InputFault(here, "a parameter needs values or groups");
        list.push_back(std::move(para));
    }
    return list;
}

// The code of the command's name. A name the catalogue lacks is read back under a code of the
// reserved range, as any script holding it is (a warning, an error with --strict); the
// script holds names only, so a "code" of the input is not used.
unsigned long CodeOf(const json& command, const Place& at, const std::string& file) {
    const std::string name = command["name"].get<std::string>();
    if (!IsKnownCommand(name)) {
        InputFault unknown(Below(at, "name"), "command \"" + name + "\" is not in the catalogue");
        if (Options().strict) throw unknown;
        Info(unknown.Text(file, "warning"));
    }
    return CodeOfName(name);
}

NSXQ_script::TScriptCmd CommandFrom(const InputCommand& in, const std::string& file,
                                    const NSXQ_script::TScriptTextTarget& target) {
    const json& c = in.value;
    if (!c.is_object()) throw InputFault(in.place, "expected a command {\"name\": ..., \"parameters\": [...]}");
    if (!c.contains("name") || !c["name"].is_string() || c["name"].get_ref<const std::string&>().empty())
        throw InputFault(Below(in.place, "name"), "expected the command's name as a text");
    if (!c.contains("parameters") || c["parameters"].empty())
        throw InputFault(Below(in.place, "parameters"), "a command needs parameters (one without is never written)");
    NSXQ_script::MMLParaList list = ParaListOf(c["parameters"], Below(in.place, "parameters"), target);
    return NSXQ_script::TScriptCmd(CodeOf(c, in.place, file), std::move(list), 0);
}

// The script type of the header: given, else the one the output's file name says, else 1.
unsigned int ScriptTypeFor(const BuildArgs& a) {
    if (a.type != 0) return a.type;
    NSXQ_script::TFileName name;
    size_t slash = a.out.rfind('/');
    std::string base = slash == std::string::npos ? a.out : a.out.substr(slash + 1);
    if (name.SetFileName(base.c_str()) && NSXQ_script::ScriptTypeTitle(name.GetScriptType()))
        return name.GetScriptType();
    return 1;
}

// Reads the written file back and compares each command with the input; the first that
// differs is reported where the input had it.
void ReadBack(const std::string& path, const std::vector<InputCommand>& wanted) {
    ImportReader reader;
    if (!reader.Open(path)) throw InputFault(Place{}, "cannot read back " + path);
    NSXQ_script::TScriptCmd cmd;
    NSXQ_script::TSourcePlace place;
    size_t i = 0;
    for (; reader.Next(cmd, place); ++i) {
        if (i >= wanted.size()) throw InputFault(Place{}, "the written script holds more commands than the input");
        std::string name;
        NSXQ_script::CmdNameConvert::GetCorrespondCmdName(name, cmd.GetCmdCode());
        json got = json::parse(CommandJson(name, cmd, reader.Header().version).dump());
        got.erase("line");
        got.erase("code");
        const json want = CommandOf(wanted[i].value);
        if (got == want) continue;
        json patch = json::diff(want, got);
        std::string pointer = patch.empty() ? "" : patch[0].value("path", "");
        throw InputFault(Below(wanted[i].place, pointer.empty() ? "" : pointer.substr(1)),
                         "the written command does not read back as given (its encoding or the script form "
                         "cannot carry this value)");
    }
    if (reader.ReadFailed()) throw InputFault(Place{}, "cannot read back " + path);
    if (i < wanted.size())
        throw InputFault(wanted[i].place, "the written command is refused when read back (see xqscript check)");
}

const char* const kEncodings[] = {NSXQ_script::kScriptEncodingUTF8, NSXQ_script::kScriptEncodingGBK,
                                  NSXQ_script::kScriptEncodingISO88591};

bool IsEncoding(const std::string& e) {
    for (const char* known : kEncodings)
        if (e == known) return true;
    return false;
}

int RunBuild(const BuildArgs& a) {
    const unsigned int type = ScriptTypeFor(a);
    if (a.seal && type != 1) {
        Error("--seal needs script type 1 (only NE configuration data scripts are sealed)");
        return kExitError;
    }
    JsonInput input;
    if (!input.Open(a.in)) return kExitError;
    ProgressBar bar(false);  // no bar, but Ctrl-C stops cleanly
    try {
        input.Start();
        const std::string encoding = !a.encoding.empty()                 ? a.encoding
                                     : !input.DocumentEncoding().empty() ? input.DocumentEncoding()
                                                                         : NSXQ_script::kScriptEncodingUTF8;
        if (!IsEncoding(encoding)) throw InputFault(Place{0, "/encoding"}, "unknown encoding \"" + encoding + "\"");
        ScriptTarget target(a.out);
        if (!target.Ok()) {
            Error(target.Error());
            return kExitError;
        }
        // What is written is read back before it takes the target's place.
        if (target.Direct()) {
            Error(a.out + " is not a regular file; build writes script files only");
            return kExitError;
        }
        // The writer as an export opens it: the header of the script type, the installation's
        // slot renumbering, the encoding chosen here.
        const NSXQ_script::TScriptTextTarget texts = NSXQ_script::ScriptTextTargetFor(type, encoding);
        NSXQ_script::TScriptFileImpl out(type);
        out.SetWriteEncoding(encoding);
        NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode = 0;
        errno = 0;
        if (!out.OpenForWrite(type, target.Replacement(), static_cast<int>(::getuid()), true)) {
            Error("cannot write " + target.Shown() + ": " + SystemReason(errno));
            return kExitError;
        }
        std::vector<InputCommand> written;
        InputCommand in;
        bool ok = true;
        errno = 0;
        while (ok && !ProgressBar::Interrupted() && input.Next(in)) {
            NSXQ_script::TScriptCmd cmd = CommandFrom(in, input.Name(), texts);
            ok = out.WriteCommand(cmd);
            written.push_back(std::move(in));
        }
        if (ok && a.seal) ok = out.AddSHA256CheckCode();
        ok = ok && NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode == 0;
        ok = out.FinishWrite() && ok;
        const int why = errno;
        if (ProgressBar::Interrupted()) {
            Error("interrupted; " + a.out + " is not written");
            return kExitInterrupted;
        }
        if (!ok) {
            Error("writing " + target.Shown() + " failed: " + SystemReason(why) + "; it is not written");
            return kExitError;
        }
        ReadBack(target.Path(), written);
        if (!target.Commit()) {
            Error(target.Error());
            return kExitError;
        }
    } catch (const InputFault& fault) {
        std::cerr << fault.Text(input.Name()) << "\n";
        return kExitFindings;
    }
    return kExitOk;
}

}  // namespace

void AddBuildCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<BuildArgs>();
    CLI::App* sub =
        app.add_subcommand("build", "Write a script from the JSON that dump prints (document or JSON Lines)");
    sub->add_option("in", args->in, "JSON input, - for standard input")->required();
    sub->add_option("-o,--output", args->out, "Script to write")->required();
    sub->add_option("--type", args->type, "Script type of the header (default: from OUT's name, else 1)")
        ->check(CLI::Range(1u, 255u));
    sub->add_option("--encoding", args->encoding, "Encoding of the output (default: the document's, else UTF-8)")
        ->check(CLI::IsMember({"UTF-8", "GBK", "ISO8859-1"}));
    sub->add_flag("--seal", args->seal, "Close the output with a SHA-256 check code (script type 1)");
    sub->callback([args, &exitCode] { exitCode = RunBuild(*args); });
}

}  // namespace xqscript
