/*
 * Writes a command as JSON straight into the caller's string, without building a tree of values
 * first. Append notes the script version and walks the parameters; List and Parameter call each
 * other for nested groups, and stored texts are restored from their escapes before they are
 * quoted. The indent picks the layout: negative gives a single line, otherwise it is the level at
 * which the command stands. The version and the scratch text are members, so one writer handles
 * one command at a time.
 */
#include "command_json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace xqscript {
namespace {

// True when `s` is well-formed UTF-8.
bool IsUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The number of bytes that must follow the lead byte: 0xE2 gives 2, so E2 82 AC passes,
        // while E2 82 at the end of the text fails the length test. Stray continuation bytes get 1
        // here but are refused by the test below.
        size_t n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        if (c < 0xC2 || c > 0xF4 || static_cast<size_t>(end - p) <= n) return false;
        for (size_t i = 1; i <= n; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        // Narrower limits for the second byte: they refuse overlong forms (after E0 and F0),
        // surrogates (ED) and code points above U+10FFFF (F4).
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
            (c == 0xF4 && p[1] > 0x8F))
            return false;
        p += n + 1;
    }
    return true;
}

}  // namespace

void CommandJsonWriter::AppendText(std::string& out, const std::string& utf8) {
    if (!IsUtf8(utf8)) {
        // The replace handler puts U+FFFD for ill-formed bytes; the library's default handler
        // would throw.
        out += nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '"';
    size_t plain = 0;  // start of the run not yet copied
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Plain bytes are only passed over and later copied as a run. For a"b the quote at index 1
        // copies "a", moves plain to 2 and adds the escaped quote; the append after the loop adds
        // "b". Bytes from 0x80 up go out unescaped.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(utf8, plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
        }
    }
    out.append(utf8, plain, std::string::npos);
    out += '"';
}

// Calls element with each index, after the comma and line break it needs. An empty array is [] in
// either layout.
template <class Element>
void CommandJsonWriter::Elements(std::string& out, size_t count, int level, const Element& element) {
    out += '[';
    if (count == 0) {
        out += ']';
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ',';
        Break(out, level + 1);
        element(i);
    }
    Break(out, level);
    out += ']';
}

void CommandJsonWriter::Break(std::string& out, int level) const {
    // The one place where the single-line form drops its line breaks, so callers need not ask
    // which layout is in use.
    if (m_indent < 0) return;
    out += '\n';
    out.append(static_cast<size_t>(2 * level), ' ');
}

// The key is written as it is, without escaping, so it must hold nothing that JSON would need
// escaped.
void CommandJsonWriter::Key(std::string& out, const char* key, int level, bool first) {
    if (!first) out += ',';
    Break(out, level);
    out += '"';
    out += key;
    out += m_indent < 0 ? "\":" : "\": ";
}

void CommandJsonWriter::StoredText(std::string& out, const std::string& stored) {
    m_restored.clear();
    NSXQ_script::UnConvertSpecialCharInStrForVersion(m_restored, stored, m_version);
    AppendText(out, m_restored);
}

void CommandJsonWriter::Value(std::string& out, const XQValue& v) {
    char buf[64];
    switch (v.type()) {
    case RWDBValue::Int: {
        auto end = std::to_chars(buf, buf + sizeof buf, v.wholeNumber()).ptr;
        out.append(buf, static_cast<size_t>(end - buf));
        return;
    }
    case RWDBValue::Double: {
        const double d = v.asDouble();
        // JSON has no form for infinities or NaN. The library's conversion below also expects a
        // finite number; it writes 1.0 as "1.0", so a double stays distinct from a whole number.
        if (!std::isfinite(d)) {
            out += "null";
            return;
        }
        char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);  // nlohmann's own form of a double
        out.append(buf, static_cast<size_t>(end - buf));
        return;
    }
    case RWDBValue::String: StoredText(out, v.text()); return;
    default: out += "null"; return;
    }
}

void CommandJsonWriter::Parameter(std::string& out, const NSXQ_script::MMLParaStruct& para, int level) {
    out += '{';
    Key(out, "name", level + 1, true);
    if (para.paraName.type() == RWDBValue::String) StoredText(out, para.paraName.text());
    else AppendText(out, para.paraName.asString().std());
    if (!para.paraValues.empty()) {
        Key(out, "values", level + 1, false);
        Elements(out, para.paraValues.size(), level + 1, [&](size_t i) { Value(out, para.paraValues[i]); });
    }
    if (!para.objectGroups.empty()) {
        Key(out, "groups", level + 1, false);
        // The "groups" key is at level + 1, so each group's list stands at level + 2 and its
        // parameters at level + 3.
        Elements(out, para.objectGroups.size(), level + 1,
                 [&](size_t i) { List(out, para.objectGroups[i], level + 2); });
    }
    Break(out, level);
    out += '}';
}

void CommandJsonWriter::List(std::string& out, const NSXQ_script::MMLParaList& list, int level) {
    Elements(out, list.size(), level, [&](size_t i) { Parameter(out, list[i], level + 1); });
}

void CommandJsonWriter::Append(std::string& out, const std::string& name, const NSXQ_script::TScriptCmd& cmd,
                               unsigned long scriptVersion, bool failedSeal) {
    m_version = scriptVersion;
    // With an indent of 2 the keys stand at level 3, six spaces in, and the closing brace at four.
    // The opening brace gets no indent here: the caller has already placed it.
    const int level = m_indent < 0 ? 0 : m_indent;
    char buf[32];
    out += '{';
    Key(out, "name", level + 1, true);
    AppendText(out, name);
    Key(out, "code", level + 1, false);
    out.append(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, cmd.GetCmdCode()).ptr - buf));
    Key(out, "line", level + 1, false);
    out.append(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, cmd.GetLineNO()).ptr - buf));
    Key(out, "parameters", level + 1, false);
    List(out, cmd.GetParaList(), level + 1);
    // The key is left out when the flag is false, so a reader should treat a missing key as false.
    if (failedSeal) {
        Key(out, "check_code_failed", level + 1, false);
        out += "true";
    }
    Break(out, level);
    out += '}';
}

}  // namespace xqscript
