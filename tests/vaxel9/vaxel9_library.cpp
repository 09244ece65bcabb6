/*
 * Loads the library under test with dlopen and binds each exported entry by name into a
 * Vaxel9Library of function pointers. get() keeps the result in a function-local static, so
 * loading happens once, on first use, and is thread-safe; any failure aborts with the loader's
 * message.
 */
#include "tests/vaxel9/vaxel9_library.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

template <class Entry> void bind(void* library, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(dlsym(library, name));
    if (entry == nullptr) {
        std::fprintf(stderr, "entry %s not exported: %s\n", name, dlerror());
        std::abort();
    }
}

Vaxel9Library load() {
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // at the first call.
    void* library = dlopen(VAXEL9_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", VAXEL9_LIBRARY, dlerror());
        std::abort();
    }
    Vaxel9Library entries{};
    bind(library, "vaxel9Open2", entries.vaxel9Open2);
    bind(library, "vaxel9Close", entries.vaxel9Close);
    bind(library, "vaxel9SetTap", entries.vaxel9SetTap);
    bind(library, "rs232Open", entries.rs232Open);
    bind(library, "rs232Open2", entries.rs232Open2);
    bind(library, "rs232Close", entries.rs232Close);
    bind(library, "rs232Send", entries.rs232Send);
    bind(library, "rs232Get", entries.rs232Get);
    return entries;
}

} // namespace

const Vaxel9Library& Vaxel9Library::get() {
    static const Vaxel9Library entries = load();
    return entries;
}
