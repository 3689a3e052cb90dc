// The str objects of the parameter names read from one script, by their stored text.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <vector>

namespace xqpy {

namespace py = pybind11;

// The same few hundred names recur command after command, so each is restored and made once
// per reader (the restoring depends on the script's version: one cache serves one script).
// An open-addressed table of a power-of-two size, searched by the full hash first: a lookup
// costs a hash and one comparison of texts. Bounded: names longer than kKeptBytes, and all
// names past kKept of them (a hostile file's), are made afresh each time, so that a table
// never holds more than about a megabyte. Used with the GIL held only.
class NameCache {
public:
    static constexpr size_t kKept = 4096;
    static constexpr size_t kKeptBytes = 64;

    // The kept str of `stored` (borrowed), or null.
    PyObject* Find(const std::string& stored) const;
    // Keeps `name` as the str of `stored`, unless it is longer than kKeptBytes or kKept names
    // are kept already.
    void Keep(const std::string& stored, py::handle name);

private:
    struct Slot {
        size_t hash = 0;
        std::string stored;
        py::object name;  // null for a free slot
    };

    size_t Place(size_t hash, const std::string& stored) const;
    void Grow();

    std::vector<Slot> m_slots;
    size_t m_kept = 0;
};

}  // namespace xqpy
