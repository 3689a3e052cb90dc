// Arguments passed to the module's functions as they are, under the type that signatures and
// help() show for them.
#pragma once

#include <pybind11/pybind11.h>

namespace xqpy {

// Any object, shown as Tag::name.
template <typename Tag>
struct Typed {
    pybind11::object object;
};

struct ExcTypeTag {
    static constexpr auto name = pybind11::detail::const_name("Optional[type[BaseException]]");
};
struct ExcValueTag {
    static constexpr auto name = pybind11::detail::const_name("Optional[BaseException]");
};
struct TracebackTag {
    static constexpr auto name = pybind11::detail::const_name("Optional[types.TracebackType]");
};

}  // namespace xqpy

namespace pybind11::detail {

template <typename Tag>
struct type_caster<xqpy::Typed<Tag>> {
    PYBIND11_TYPE_CASTER(xqpy::Typed<Tag>, Tag::name);
    bool load(handle src, bool) {
        value.object = reinterpret_borrow<object>(src);
        return true;
    }
};

}  // namespace pybind11::detail

namespace xqpy {

// The arguments of __exit__.
using ExcType = Typed<ExcTypeTag>;
using ExcValue = Typed<ExcValueTag>;
using Traceback = Typed<TracebackTag>;

}  // namespace xqpy
