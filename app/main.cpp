// huelink: pick a colour from the window, send it to the board as R,G,B.
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"

int main(int argc, char** argv) {
    // A program may be started with no arguments at all, not even its name.
    std::string startedAs = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    if (std::optional<int> status = runCommandLine(arguments)) return *status;
    startUp(startedAs);
    for (;;)
        runPass();
}
