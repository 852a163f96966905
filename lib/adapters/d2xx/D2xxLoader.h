#pragma once
// Loading the D2XX library on Windows: ftd2xx.dll by LoadLibraryW, each call the port makes by
// GetProcAddress. Only in the Windows build (D2xxLoaderWindows.cpp).

#include "adapters/d2xx/D2xxAdapters.h"

namespace tq58 {

// The library of that file name (found the way Windows finds a DLL) with all its calls, or
// why not: the file cannot be loaded, or it lacks a call (then it is let go again).
D2xxLibrary LoadD2xxLibrary(const wchar_t* fileName);

// ftd2xx.dll, loaded at the first call and kept loaded for the program's life.
const D2xxLibrary& ProgramD2xxLibrary();

}  // namespace tq58
