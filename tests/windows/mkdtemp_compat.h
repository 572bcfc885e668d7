// mkdtemp() for the Windows build of the unit tests: the C runtime there has
// no such function, and shared tests create their scratch folders with it.
#pragma once

#ifdef __cplusplus
extern "C++" char* mkdtemp(char* pattern);
#endif
