// The one value rule of writing: script texts that read back as exactly the value given.
#include "scriptutil/scriptvalue.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fileimpl_encoding.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptescape.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/xqcodeset.h"

namespace NSXQ_script {

namespace {

bool Refused(std::string& reason, const char* why) {
    reason = why;
    return false;
}

bool IsKnownEncoding(const std::string& encoding) {
    return encoding == kScriptEncodingUTF8 || encoding == kScriptEncodingGBK || encoding == kScriptEncodingISO88591;
}

}  // namespace

TScriptTextTarget ScriptTextTargetFor(unsigned int scriptType, const std::string& encoding) {
    TScriptTextTarget target;
    target.encoding = encoding;
    target.encodingNamed = ScriptTypeTitle(scriptType) != nullptr;
    return target;
}

bool ScriptValueText(long long value, std::string& text, std::string& reason) {
    if (!ScriptHoldsWholeNumber(value))
        return Refused(reason, "whole number beyond signed 32 bits (scripts hold -2147483648 to 2147483647)");
    text = std::to_string(value);
    return true;
}

bool ScriptValueText(double value, std::string& text, std::string& reason) {
    if (std::isnan(value)) return Refused(reason, "NaN has no script text");
    if (std::isinf(value)) return Refused(reason, "an infinity has no script text");
    // The shortest fixed form that reads back as the same double; a point always, so that it
    // reads back as a fraction and not as a whole number.
    char digits[400];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    if (end.ec != std::errc()) return Refused(reason, "the fraction has no script text");
    std::string out(digits, end.ptr);
    if (out.find('.') == std::string::npos) out += ".0";
    text = std::move(out);
    return true;
}

bool AppendScriptValueText(const std::string& utf8, const TScriptTextTarget& target, std::string& out,
                           std::string& reason) {
    if (utf8.find('\0') != std::string::npos) return Refused(reason, "a zero byte in a text ends it in a script");
    if (utf8.find('\r') != std::string::npos)
        return Refused(reason, "a carriage return in a text does not read back (the reader skips it)");
    // One look at the ASCII run: well-formed UTF-8 is checked from where it ends.
    const size_t ascii = AsciiPrefixLength(utf8.data(), utf8.size());
    const auto* rest = reinterpret_cast<const unsigned char*>(utf8.data()) + ascii;
    if (!IsUtf8(rest, utf8.size() - ascii)) return Refused(reason, "the text is no well-formed UTF-8");
    if (ascii != utf8.size()) {
        if (!target.encodingNamed)
            return Refused(reason,
                           "a non-ASCII text in a script type whose header names no encoding (it has no header "
                           "title) reads back in the reader's default encoding");
        if (!IsKnownEncoding(target.encoding)) return Refused(reason, "the file's encoding is unknown");
        std::string converted;
        if (target.encoding != kScriptEncodingUTF8 &&
            OrbGlobalUtils::OrbCodeSetConvert(kScriptEncodingUTF8, target.encoding.c_str(), utf8, converted) != 0)
            return Refused(reason, target.encoding == kScriptEncodingGBK
                                       ? "the text has characters that GBK cannot hold"
                                       : "the text has characters that ISO8859-1 cannot hold");
    }
    const size_t start = out.size();
    out += '"';
    ConvertSpecialCharInStr(out, utf8);
    out += '"';
    if (out.size() - start > kMaxTokenLength) {
        out.resize(start);
        return Refused(reason, "the text is longer than the reader reads in one piece");
    }
    return true;
}

bool ScriptValueText(const std::string& utf8, const TScriptTextTarget& target, std::string& text, std::string& reason) {
    std::string out;
    if (!AppendScriptValueText(utf8, target, out, reason)) return false;
    text = std::move(out);
    return true;
}

bool MakeScriptValue(long long value, XQValue& out, std::string& reason) {
    std::string text;
    if (!ScriptValueText(value, text, reason)) return false;
    out = XQValue(static_cast<long>(value));
    return true;
}

bool MakeScriptValue(double value, XQValue& out, std::string& reason) {
    std::string text;
    if (!ScriptValueText(value, text, reason)) return false;
    out = XQValue(std::move(text), false, XQValue::kMarkedPlain);
    return true;
}

bool MakeScriptValue(const std::string& utf8, const TScriptTextTarget& target, XQValue& out, std::string& reason) {
    std::string text;
    if (!ScriptValueText(utf8, target, text, reason)) return false;
    out = XQValue(std::move(text), false);  // converted into the file's encoding as it is written
    return true;
}

}  // namespace NSXQ_script
