// A command as Python sees it: a record read from a script or analysed from a text, with the
// script version that decides how its texts are restored.
#pragma once

#include <pybind11/pybind11.h>

#include <scriptutil/scriptutil.h>

#include <memory>
#include <string>
#include <vector>

#include "py_values.h"

namespace xqpy {

namespace py = pybind11;

// Records of commands that Python is done with, kept for the reader that read them: its next
// reads hand them to the library, whose pool takes their lists back, so that a Python loop
// over a file allocates about as little as a C++ loop that reuses one record. Bounded; used
// with the GIL held only.
class RecordBin {
public:
    static constexpr size_t kKept = 64;

    void Give(NSXQ_script::TScriptCmd&& record) {
        if (m_records.size() < kKept && !record.GetParaList().empty()) m_records.push_back(std::move(record));
    }
    // A kept record to read into, or a new one.
    NSXQ_script::TScriptCmd Take() {
        if (m_records.empty()) return NSXQ_script::TScriptCmd();
        NSXQ_script::TScriptCmd record = std::move(m_records.back());
        m_records.pop_back();
        return record;
    }

private:
    std::vector<NSXQ_script::TScriptCmd> m_records;
};

struct Command {
    NSXQ_script::TScriptCmd record;
    std::string name;  // as registered for the code (or as written, for analyse)
    unsigned long version = NSXQ_script::kDefaultScriptVersion;
    py::object parameters;             // built on first use
    std::shared_ptr<RecordBin> bin;    // where the record goes when the command dies; may be null
    std::shared_ptr<NameCache> names;  // the parameter names of its reader's commands; may be null

    Command() = default;
    Command(Command&&) = default;
    Command& operator=(Command&&) = default;
    ~Command() {
        if (bin) bin->Give(std::move(record));
    }
};

// A Command taking the record over (given back to `bin` when it dies; its parameter names made
// through `names`), and the same as a Python object.
Command MakeCommandValue(NSXQ_script::TScriptCmd&& record, std::string name, unsigned long version,
                         std::shared_ptr<RecordBin> bin = nullptr, std::shared_ptr<NameCache> names = nullptr);
py::object MakeCommand(NSXQ_script::TScriptCmd&& record, std::string name, unsigned long version);

void BindCommand(py::module_& m);

}  // namespace xqpy
