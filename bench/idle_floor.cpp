// The least that the program thread's wake-ups can cost on this machine: a
// thread that does nothing but sleep 50 ms at a time, as the loop's pause
// does, 20 wake-ups a second. bench/run measures it beside the program while
// both idle; whatever the program costs above it is the program's own.
#include <chrono>
#include <thread>

int main() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
