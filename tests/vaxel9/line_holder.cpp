// Another program on the line: opens "COM1" through the serial-link library, says "open" or
// "refused", and holds the line until its standard input ends.
#include "tests/vaxel9/vaxel9_library.h"

#include <cstdio>

int main() {
    const Vaxel9Library& lib = Vaxel9Library::get();
    const int32_t line = lib.rs232Open2("COM1", "NONE", 1, 8, 19200, 100);
    std::puts(line > 0 ? "open" : "refused");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    if (line > 0) lib.rs232Close(line);
    return 0;
}
