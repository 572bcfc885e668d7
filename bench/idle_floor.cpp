// The least that the program thread's wake-ups can cost on this machine: a
// thread that wakes as the idle loop does. Each pass of the loop looks for a
// key under the surface's lock and then sleeps its 100 ms pause in one go, so
// it wakes 10 times a second. bench/run measures this beside the program
// while both idle; whatever the program costs above it is the program's own.
#include <chrono>
#include <mutex>
#include <thread>

int main() {
    std::mutex lock;
    bool keyArrived = false;  // never set: nothing ends the sleeper but a signal
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (keyArrived) return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
