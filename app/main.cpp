#include <cstdio>

int main() {
    std::puts("veyra-arena: not yet playable");
    return 0;
}
