#include "py_values.h"

#include <structmember.h>

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

namespace xqpy {

namespace {

// xq_scriptutil.Parameter, a collections.namedtuple made once; lives as long as the module.
PyTypeObject* g_parameterType = nullptr;

const char* const kParameterDoc =
    "One parameter of a command: name, values (int, float or str) and object groups (each a list of "
    "Parameter).";

constexpr Py_ssize_t ItemOffset(size_t item) {
    return static_cast<Py_ssize_t>(offsetof(PyTupleObject, ob_item) + item * sizeof(PyObject*));
}
// The fields, in the tuple's order, as members over the tuple's items: the interpreter's
// specialised attribute load reads a T_OBJECT_EX member in place, where namedtuple's own field
// accessors take a call each.
PyMemberDef kParameterFields[] = {
    {"name", T_OBJECT_EX, ItemOffset(0), READONLY, "The parameter's name (str)."},
    {"values", T_OBJECT_EX, ItemOffset(1), READONLY, "Its simple values: int, float or str, ranges expanded."},
    {"groups", T_OBJECT_EX, ItemOffset(2), READONLY, "Its object groups, each a list of Parameter."},
};

py::object Steal(PyObject* o) {
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(o);
}

// A list of `count` items, item i made by make(i).
template <typename Make>
py::object ListOf(size_t count, Make make) {
    py::object out = Steal(PyList_New(static_cast<Py_ssize_t>(count)));
    for (size_t i = 0; i < count; ++i) PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), make(i).release().ptr());
    return out;
}

// Python objects of one script's records. Texts are restored into one scratch text, which
// keeps its room from one to the next.
class ObjectMaker {
public:
    ObjectMaker(unsigned long version, NameCache* names) : m_version(version), m_names(names) {}

    py::object Parameters(const NSXQ_script::MMLParaList& list) {
        return ListOf(list.size(), [&](size_t i) { return Parameter(list[i]); });
    }

    py::list Dicts(const NSXQ_script::MMLParaList& list) {
        py::list out;
        for (const auto& para : list) {
            py::dict p;
            p["name"] = Name(para.paraName);
            if (!para.paraValues.empty()) p["values"] = Values(para.paraValues);
            if (!para.objectGroups.empty()) {
                py::list groups;
                for (const auto& group : para.objectGroups) groups.append(Dicts(group));
                p["groups"] = groups;
            }
            out.append(std::move(p));
        }
        return out;
    }

    py::object Name(const XQValue& name) {
        if (name.type() != RWDBValue::String) return TextObject(name.asString().std());
        if (m_names) {
            if (PyObject* kept = m_names->Find(name.text())) return py::reinterpret_borrow<py::object>(kept);
        }
        py::object made = Text(name.text());
        if (m_names) m_names->Keep(name.text(), made);
        return made;
    }

    py::object Values(const std::vector<XQValue>& values) {
        return ListOf(values.size(), [&](size_t i) { return Value(values[i]); });
    }

private:
    // A Parameter made as its type's own allocation and filled in place, as tuple.__new__ does
    // for a subclass; no call through namedtuple's Python __new__.
    py::object Parameter(const NSXQ_script::MMLParaStruct& para) {
        py::object p = Steal(g_parameterType->tp_alloc(g_parameterType, 3));
        PyTuple_SET_ITEM(p.ptr(), 0, Name(para.paraName).release().ptr());
        PyTuple_SET_ITEM(p.ptr(), 1, Values(para.paraValues).release().ptr());
        const auto& groups = para.objectGroups;
        PyTuple_SET_ITEM(p.ptr(), 2,
                         ListOf(groups.size(), [&](size_t g) { return Parameters(groups[g]); }).release().ptr());
        return p;
    }

    py::object Value(const XQValue& v) {
        switch (v.type()) {
        case RWDBValue::Int: return Steal(PyLong_FromLong(v.wholeNumber()));
        case RWDBValue::Double: return Steal(PyFloat_FromDouble(v.asDouble()));
        case RWDBValue::String: return Text(v.text());
        default: return py::none();
        }
    }

    py::object Text(const std::string& stored) {
        NSXQ_script::UnConvertSpecialCharInStrForVersion(m_scratch, stored, m_version);
        return TextObject(m_scratch);
    }

    unsigned long m_version;
    NameCache* m_names;
    std::string m_scratch;
};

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
    py::list fields;
    for (const PyMemberDef& field : kParameterFields) fields.append(field.name);
    py::object type =
        py::module_::import("collections").attr("namedtuple")("Parameter", fields, py::arg("module") = "xq_scriptutil");
    type.attr("__doc__") = kParameterDoc;
    for (PyMemberDef& field : kParameterFields)
        type.attr(field.name) = Steal(PyDescr_NewMember(reinterpret_cast<PyTypeObject*>(type.ptr()), &field));
    g_parameterType = reinterpret_cast<PyTypeObject*>(type.inc_ref().ptr());
    m.attr("Parameter") = type;
}

py::str TextObject(const std::string& text) {
    // With surrogateescape a byte that is not UTF-8 survives as a code point: 0xFF becomes U+DCFF,
    // and encoding with the same handler gives the byte back.
    PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

py::list ParameterObjects(const NSXQ_script::MMLParaList& list, unsigned long version, NameCache* names) {
    return py::reinterpret_steal<py::list>(ObjectMaker(version, names).Parameters(list).release());
}

py::list ParameterDicts(const NSXQ_script::MMLParaList& list, unsigned long version, NameCache* names) {
    return ObjectMaker(version, names).Dicts(list);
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
