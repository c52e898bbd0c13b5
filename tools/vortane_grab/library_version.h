// The version VORTANE's DLL carries in its version resource.
#pragma once

#include <string>

namespace vortane_grab {

// "1.0.0.0 (path of the DLL)"; in words why there is none when the library
// has no version resource (the native build's shared library has none).
std::string libraryFileVersion();

}  // namespace vortane_grab
