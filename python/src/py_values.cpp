#include "py_values.h"

#include <climits>
#include <string>
#include <vector>

namespace xqpy {

namespace {

PyTypeObject* g_parameterType = nullptr;

PyStructSequence_Field kParameterFields[] = {
    {const_cast<char*>("name"), const_cast<char*>("the parameter's name (str)")},
    {const_cast<char*>("values"), const_cast<char*>("its simple values: int, float or str, ranges expanded")},
    {const_cast<char*>("groups"), const_cast<char*>("its object groups, each a list of Parameter")},
    {nullptr, nullptr}};

PyStructSequence_Desc kParameterDesc = {
    const_cast<char*>("xq_scriptutil.Parameter"),
    const_cast<char*>("One parameter of a command: name, values (int, float or str) and object groups "
                      "(each a list of Parameter)."),
    kParameterFields, 3};

py::object ValueObject(const XQValue& v, unsigned long version) {
    switch (v.type()) {
    case RWDBValue::Int: return py::int_(v.wholeNumber());
    case RWDBValue::Double: return py::float_(v.asDouble());
    case RWDBValue::String: return RestoredTextObject(v.text(), version);
    default: return py::none();
    }
}

py::object NameObject(const XQValue& name, unsigned long version) {
    return name.type() == RWDBValue::String ? py::object(RestoredTextObject(name.text(), version))
                                            : py::object(TextObject(name.asString().std()));
}

py::list ValueObjects(const std::vector<XQValue>& values, unsigned long version) {
    py::list out(values.size());
    for (size_t i = 0; i < values.size(); ++i) out[i] = ValueObject(values[i], version);
    return out;
}

// --- writing -------------------------------------------------------------------------------

[[noreturn]] void Refused(const std::string& name, const char* why) {
    throw py::value_error("parameter '" + name + "': " + why);
}

bool IsGroup(py::handle v) { return py::isinstance<py::dict>(v); }

// The stored form of one simple value by the library's value rule (scriptutil/scriptvalue.h):
// what reads back as exactly that value, or a ValueError with the library's reason. Whole
// numbers go through the parameter writer, which turns enumerated codes into their texts.
XQValue StoredValue(unsigned long cmdCode, const std::string& name, py::handle v,
                    const NSXQ_script::TScriptTextTarget& target) {
    std::string reason, text;
    XQValue out;
    if (py::isinstance<py::bool_>(v) || py::isinstance<py::int_>(v)) {
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
        if (overflow != 0 || !NSXQ_script::ScriptValueText(n, text, reason))
            Refused(name, overflow != 0 ? "whole number beyond signed 32 bits (scripts hold -2147483648 to 2147483647)"
                                        : reason.c_str());
        NSXQ_script::TScriptCmd scratch(cmdCode);
        if (!scratch.AddPara(name.c_str(), static_cast<int>(n)) || scratch.GetParaList().front().paraValues.empty())
            Refused(name, "the library refused the value");
        return scratch.m_paraList.front().paraValues.front();
    }
    bool made = false;
    if (py::isinstance<py::float_>(v)) {
        made = NSXQ_script::MakeScriptValue(v.cast<double>(), out, reason);
    } else if (py::isinstance<py::str>(v) || py::isinstance<py::bytes>(v)) {
        made = NSXQ_script::MakeScriptValue(v.cast<std::string>(), target, out, reason);
    } else {
        throw py::type_error("parameter '" + name + "': a value must be int, float, str, a list or a dict, not " +
                             std::string(py::str(v.get_type().attr("__name__"))));
    }
    if (!made) Refused(name, reason.c_str());
    return out;
}

// A parameter's name as the rule takes it: a str, and a text that reads back as itself.
std::string ParameterName(py::handle key, const NSXQ_script::TScriptTextTarget& target) {
    if (!py::isinstance<py::str>(key))
        throw py::type_error("a parameter name must be str, not " +
                             std::string(py::str(key.get_type().attr("__name__"))));
    std::string name = py::str(key).cast<std::string>(), text, reason;  // a subclass's own text
    if (!name.empty() && !NSXQ_script::ScriptValueText(name, target, text, reason))
        throw py::value_error("parameter name " + std::string(py::repr(py::str(name))) + ": " + reason);
    return name;
}

void AddParameter(NSXQ_script::TScriptCmdRef& record, const std::string& name, py::handle value, size_t depth,
                  const NSXQ_script::TScriptTextTarget& target);
void AddParametersAt(NSXQ_script::TScriptCmdRef record, py::handle params, size_t depth,
                     const NSXQ_script::TScriptTextTarget& target);

// `depth`: the groups the new one stands in, 0 for one of the command's own list. Deeper than
// the parser reads is refused, which also ends a mapping that contains itself.
void AddGroup(NSXQ_script::TScriptCmdRef& record, const std::string& name, py::handle group, size_t depth,
              const NSXQ_script::TScriptTextTarget& target) {
    if (depth >= NSXQ_script::kMaxNestingDepth)
        Refused(name, ("object groups nested deeper than " + std::to_string(NSXQ_script::kMaxNestingDepth) +
                       " (a mapping that contains itself?)")
                          .c_str());
    NSXQ_script::TScriptCmdRef view = record.AddObjectPara(name.c_str());
    if (!view.m_pParaList) Refused(name, "the library refused the object group");
    AddParametersAt(view, group, depth + 1, target);
}

void AddParameter(NSXQ_script::TScriptCmdRef& record, const std::string& name, py::handle value, size_t depth,
                  const NSXQ_script::TScriptTextTarget& target) {
    if (name.empty()) throw py::value_error("a parameter name must not be empty");
    std::vector<py::handle> simple, groups;
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        for (py::handle item : value) (IsGroup(item) ? groups : simple).push_back(item);
        if (simple.empty() && groups.empty()) Refused(name, "an empty list has no written form");
    } else {
        (IsGroup(value) ? groups : simple).push_back(value);
    }
    if (!simple.empty()) {
        NSXQ_script::MMLParaStruct para;
        para.paraName = XQValue(name, false);
        for (py::handle v : simple) para.paraValues.push_back(StoredValue(record.GetCmdCode(), name, v, target));
        record.m_pParaList->push_back(std::move(para));
    }
    for (py::handle g : groups) AddGroup(record, name, g, depth, target);
}

}  // namespace

void BindParameterType(py::module_& m) {
    g_parameterType = PyStructSequence_NewType(&kParameterDesc);
    if (!g_parameterType) throw py::error_already_set();
    m.attr("Parameter") = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(g_parameterType));
}

py::str TextObject(const std::string& text) {
    PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

py::str RestoredTextObject(const std::string& stored, unsigned long version) {
    std::string restored;
    NSXQ_script::UnConvertSpecialCharInStrForVersion(restored, stored, version);
    return TextObject(restored);
}

py::list ParameterObjects(const NSXQ_script::MMLParaList& list, unsigned long version) {
    py::list out(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const NSXQ_script::MMLParaStruct& para = list[i];
        PyObject* p = PyStructSequence_New(g_parameterType);
        if (!p) throw py::error_already_set();
        py::object item = py::reinterpret_steal<py::object>(p);
        py::list groups(para.objectGroups.size());
        for (size_t g = 0; g < para.objectGroups.size(); ++g)
            groups[g] = ParameterObjects(para.objectGroups[g], version);
        PyStructSequence_SetItem(p, 0, NameObject(para.paraName, version).release().ptr());
        PyStructSequence_SetItem(p, 1, ValueObjects(para.paraValues, version).release().ptr());
        PyStructSequence_SetItem(p, 2, groups.release().ptr());
        out[i] = std::move(item);
    }
    return out;
}

py::list ParameterDicts(const NSXQ_script::MMLParaList& list, unsigned long version) {
    py::list out;
    for (const auto& para : list) {
        py::dict p;
        p["name"] = NameObject(para.paraName, version);
        if (!para.paraValues.empty()) p["values"] = ValueObjects(para.paraValues, version);
        if (!para.objectGroups.empty()) {
            py::list groups;
            for (const auto& group : para.objectGroups) groups.append(ParameterDicts(group, version));
            p["groups"] = groups;
        }
        out.append(std::move(p));
    }
    return out;
}

namespace {

void AddParametersAt(NSXQ_script::TScriptCmdRef record, py::handle params, size_t depth,
                     const NSXQ_script::TScriptTextTarget& target) {
    if (!record.m_pParaList) throw py::value_error("no parameter list to add to");
    if (py::isinstance<py::dict>(params)) {
        for (auto item : py::reinterpret_borrow<py::dict>(params))
            AddParameter(record, ParameterName(item.first, target), item.second, depth, target);
        return;
    }
    // Any other mapping gives its pairs through items().
    py::object pairs =
        py::hasattr(params, "items") ? params.attr("items")() : py::reinterpret_borrow<py::object>(params);
    for (py::handle pair : pairs) {
        py::tuple t = py::reinterpret_borrow<py::object>(pair).cast<py::tuple>();
        if (t.size() != 2) throw py::type_error("parameters are a dict or (name, value) pairs");
        AddParameter(record, ParameterName(t[0], target), t[1], depth, target);
    }
}

}  // namespace

void AddParameters(NSXQ_script::TScriptCmdRef record, py::handle params, const NSXQ_script::TScriptTextTarget& target) {
    AddParametersAt(record, params, 0, target);
}

}  // namespace xqpy
