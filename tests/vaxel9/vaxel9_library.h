#pragma once

#include <cstdint>

// The library's entries, bound by name from the built libvaxel9.so the way its callers bind them.
struct Vaxel9Library {
    int32_t (*vaxel9Open2)(const char*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t);
    int32_t (*vaxel9Close)(int32_t);
    int32_t (*vaxel9SetTap)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    int32_t (*rs232Open)(const char*, const char*);
    int32_t (*rs232Open2)(const char*, const char*, int32_t, int32_t, int32_t, int32_t);
    int32_t (*rs232Close)(int32_t);
    int32_t (*rs232Send)(int32_t, const char*, int32_t);
    int32_t (*rs232Get)(int32_t, char*, int32_t, int32_t);

    // Aborts the test program when the library or an entry cannot be bound.
    static const Vaxel9Library& get();
};
