// Stands in for an opener command: appends its arguments after the first to the file named by
// the first, each ended by a NUL, and one more NUL after the last.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    FILE* out = std::fopen(argv[1], "ab");
    if (out == nullptr) {
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    }
    std::fputc('\0', out);
    std::fclose(out);
    return 0;
}
