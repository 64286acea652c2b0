/*
 * The library loaded as a host loads it, for the tests in C and C++: by
 * path with dlopen (LoadLibrary on Windows), and the two exports by name.
 * (examples/host.c keeps a copy of its own: it stands alone, to be read and
 * copied by host developers.)
 */
#ifndef ZELTCRYPT_TEST_LOADER_H
#define ZELTCRYPT_TEST_LOADER_H

#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/* The type of both exports. */
typedef int (*ZeltcryptExport)(const char *, const char *, char *, int);

#if defined(_WIN32)
typedef HMODULE ZeltcryptLibrary;
static inline ZeltcryptLibrary LoadZeltcrypt(const char *path) { return LoadLibraryA(path); }
static inline const char *LoadError(void) { return "LoadLibrary failed"; }
static inline void UnloadZeltcrypt(ZeltcryptLibrary library) { FreeLibrary(library); }
#else
typedef void *ZeltcryptLibrary;
static inline ZeltcryptLibrary LoadZeltcrypt(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static inline const char *LoadError(void) { return dlerror(); }
static inline void UnloadZeltcrypt(ZeltcryptLibrary library) { dlclose(library); }
#endif

/* An export by its name, or null; a data pointer becomes a function pointer
 * by its bytes, as ISO C allows no cast between them. */
static inline ZeltcryptExport FindExport(ZeltcryptLibrary library, const char *name)
{
    ZeltcryptExport fn;
#if defined(_WIN32)
    FARPROC found = GetProcAddress(library, name);
#else
    void *found = dlsym(library, name);
#endif
    memcpy(&fn, &found, sizeof fn);
    return fn;
}

#endif /* ZELTCRYPT_TEST_LOADER_H */
