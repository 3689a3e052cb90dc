// Commands as dump's JSON, written straight into a text as they are read: no tree is built.
//
// The layout is nlohmann's: compact (one command a line, for JSON Lines), or indented by two
// spaces a level from a given level (the commands of dump's document). Numbers stay numbers
// (fractions in nlohmann's shortest form), texts are restored from their escapes and written
// as JSON strings, bytes that are no UTF-8 replaced by U+FFFD as nlohmann replaces them.
#pragma once

#include <scriptutil/scriptutil.h>

#include <string>

namespace xqscript {

class CommandJsonWriter {
public:
    // `indent` < 0: compact; else the level (of two spaces) the command's object opens at.
    explicit CommandJsonWriter(int indent) : m_indent(indent) {}

    // Appends {"name", "code", "line", "parameters": [{"name", "values", "groups"}]} and, when
    // `failedSeal`, "check_code_failed": true.
    void Append(std::string& out, const std::string& name, const NSXQ_script::TScriptCmd& cmd,
                unsigned long scriptVersion, bool failedSeal = false);

    // A JSON string of `utf8`.
    static void AppendText(std::string& out, const std::string& utf8);

private:
    void List(std::string& out, const NSXQ_script::MMLParaList& list, int level);
    void Parameter(std::string& out, const NSXQ_script::MMLParaStruct& para, int level);
    void Value(std::string& out, const XQValue& value);
    void StoredText(std::string& out, const std::string& stored);
    void Key(std::string& out, const char* key, int level, bool first);
    // An array of `count` elements at `level`, each written by `element(i)`.
    template <class Element>
    void Elements(std::string& out, size_t count, int level, const Element& element);
    void Break(std::string& out, int level) const;

    int m_indent;
    unsigned long m_version = 0;
    std::string m_restored;
};

}  // namespace xqscript
