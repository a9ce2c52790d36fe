// An SDK that takes every buffer and record the binding hands it at its word: each override
// writes (or reads) the whole extent it is told of, so that a size larger than the memory behind
// it shows up under ASan, in the JVM's guard bytes around lent array elements (-Xcheck:jni), or
// against the length of the Java array the call was given. What it writes back is what a careless
// SDK may write: a fill pattern over every byte, so texts without terminators and not UTF-8, and
// counts far beyond their tables; only the pointers it hands out stay valid.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace kxtest::hostile {

// Installs the overrides; no buffer size may exceed `arrayLength` (-1: no array to compare with).
void InstallGuardedSdk(jsize arrayLength);
// Removes every override and frees what the overrides lent; returns what they saw go wrong.
std::vector<std::string> RemoveGuardedSdk();

}  // namespace kxtest::hostile
