// build's JSON input read twice: with the line parser that takes the common JSON Lines command
// and leaves every other line to the SAX parser, and with the SAX parser alone. The two must
// give the same commands (names, places, offsets, every name and value with its type and
// bytes) and the same refusal, to the character.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "input_fault.h"
#include "json_commands.h"

namespace {

void Require(bool ok) {
    if (!ok) __builtin_trap();
}

void AddValue(std::string& out, const XQValue& v) {
    switch (v.type()) {
    case RWDBValue::Int: out += "i" + std::to_string(v.wholeNumber()); break;
    case RWDBValue::Double: {
        const double d = v.asDouble();
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        out += "d" + std::to_string(bits);
        break;
    }
    case RWDBValue::String: out += "t" + std::to_string(v.text().size()) + ":" + v.text(); break;
    default: out += "o"; break;
    }
    out += ',';
}

void AddList(std::string& out, const NSXQ_script::MMLParaList& list) {
    out += '[';
    for (const auto& para : list) {
        out += 'P';
        AddValue(out, para.paraName);
        for (const auto& v : para.paraValues) AddValue(out, v);
        for (const auto& group : para.objectGroups) AddList(out, group);
        out += ';';
    }
    out += ']';
}

// Every command the reader gives and how the reading ends, as one text.
std::string Outcome(const std::string& input, bool lineParser) {
    std::string copy = input;  // fmemopen takes a buffer it may not own
    FILE* file = ::fmemopen(copy.empty() ? nullptr : &copy[0], copy.size(), "rb");
    if (!file) return "no file";
    std::string out;
    try {
        xqscript::JsonCommands commands(file, false, lineParser);
        commands.ReadAll([&out](xqscript::JsonCommand& c) {
            out += c.name + "@" + std::to_string(c.place.line) + c.place.pointer + "+" + std::to_string(c.offset) +
                   (c.fromFailedSeal ? "!" : "");
            AddList(out, c.parameters);
            out += '\n';
        });
        out += "end " + commands.DocumentEncoding() + (commands.DocumentFromFailedSeal() ? "!" : "");
    } catch (const xqscript::InputFault& fault) { out += fault.Text("in"); }
    std::fclose(file);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();  // the quiet host
    // A first command makes the input JSON Lines: every line after it goes to the line parser.
    const std::string input =
        std::string("{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"v\",\"values\":[1]}]}\n") +
        std::string(reinterpret_cast<const char*>(data), size);
    Require(Outcome(input, true) == Outcome(input, false));
    return 0;
}
