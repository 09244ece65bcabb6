#pragma once

#include <QLibrary>

#include <string>

// A library whose entries are bound by library and entry name when they are first called, the
// way external functions are. Found through the environment variable <NAME>_LIBRARY, else next
// to the program, else in the installed program's own library folder, else on the system's
// library path. A library or entry that cannot be bound is an object-model error of the call.
// The library stays loaded: lines opened through it may outlive this object.
class external_library {
  public:
    explicit external_library(std::string name);

    template <class F> F* entry(const char* entry_name) {
        return reinterpret_cast<F*>(resolve(entry_name));
    }

  private:
    QFunctionPointer resolve(const char* entry_name);

    std::string name_;
    QLibrary library_;
};
