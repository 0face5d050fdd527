#pragma once
// Calling a component's reflected method by its name.
#include <span>
#include <string>

#include "platform/reflect_types.h"

namespace mk {

class Component;

// The one path for calling a reflected method by name (button call lists, animation events,
// scheduled calls, started sequences, play scripts): picks the method of that name whose
// argument count fits, checks the arguments, then runs a plain method, or starts a timed
// sequence owned by the component (which needs its object active).
enum class CallStatus {
    Called,        // a plain method ran
    Started,       // a timed sequence was started (its handle in `*started`)
    NoMethod,      // the type has no method of that name
    BadArguments,  // the arguments do not fit the method
    Inactive,      // a timed sequence, but the object is inactive or destroyed: not started
    Threw,         // the method threw (already logged)
};
CallStatus CallByName(Component& c, const std::string& method, std::span<const Value> args = {},
                      SequenceHandle* started = nullptr);
inline bool Succeeded(CallStatus s) { return s == CallStatus::Called || s == CallStatus::Started; }
// "a plain sentence" for a status that is not a success, e.g. "has no method 'X'".
std::string Describe(CallStatus s, const Component& c, const std::string& method);

}  // namespace mk
