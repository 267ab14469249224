// The program's version: the captions of the entry's boxes ("v2,049") and the menus' version line.
#pragma once

constexpr int PROGRAM_VERSION_MAJOR = 2;
constexpr int PROGRAM_VERSION_MINOR = 49;
