// File names that compare without regard to letter case, as the program's
// files do: a name is looked up in its directory ignoring case.
#pragma once

#include <string>

namespace platform {

// The path under which `path` exists when the case of its last component is
// ignored; when none exists, `path` with its last component upper-cased
// (upperCaseNew) or unchanged.
std::string PathCaseFind(const std::string& path, bool upperCaseNew);

}  // namespace platform
