// Started by the navigator's tests: writes the arguments it received, one per line, to the
// file named by its first argument.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string target = argv[1];
    const std::string partial = target + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    if (!out) return 1;
    for (int i = 0; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    if (std::fclose(out) != 0) return 1;
    return std::rename(partial.c_str(), target.c_str()) == 0 ? 0 : 1;
}
