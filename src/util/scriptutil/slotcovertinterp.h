// The maker of the interpreter of the slot conversion command file, which the conversion data
// store registers with the host on its first Init. The slot command conversion installs its
// maker; tests install their own.
#pragma once

class XMLInterpreter;

namespace NSXQ_script {

// Builds a new interpreter (the caller passes it on to the host); null when it cannot.
using SlotCovertInterpreterMaker = XMLInterpreter* (*)();

// Installs `maker` (null: none, so Init reports a failed check and loads nothing) and returns
// the previous one. Meant for library load and tests.
SlotCovertInterpreterMaker SetSlotCovertInterpreterMaker(SlotCovertInterpreterMaker maker);

}  // namespace NSXQ_script
