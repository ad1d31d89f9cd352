// Headless driver: runs scripted sessions against the virtual clock.
#include <cstdio>

int main() {
    std::puts("tavrinhollow-headless: not built yet");
    return 2;
}
