// The game: serves the browser front end on loopback.
#include <cstdio>

int main() {
    std::puts("tavrinhollow: not built yet");
    return 2;
}
