#pragma once

#include <string>

namespace frameworktest {

/// A mono 16-bit PCM WAV file of a quiet tone of the given length.
std::string wavFile(double seconds);

}  // namespace frameworktest
