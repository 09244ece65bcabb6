// Linked into every program of a sanitized build; the environment's *SAN_OPTIONS still win.

#include <dlfcn.h>

// The sanitizers' run time looks these reserved names up.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

const char* __asan_default_options() {
    return "detect_leaks=1";
}

const char* __lsan_default_options() {
    return "suppressions=" TAPMANAGER_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

const char* __tsan_default_options() {
    return "suppressions=" TAPMANAGER_SANITIZER_DIR
           "/tsan.supp:halt_on_error=1:second_deadlock_stack=1";
}
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// The SQLite driver loads the ODBC installer library to read its data source and unloads it
// again, and what that library still holds in its globals would then look leaked. Held loaded
// for the whole run, it is reachable as it really is.
[[maybe_unused]] const bool odbc_installer_held =
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE) != nullptr;

} // namespace
