// huelink: pick a colour from the window, send it to the board as R,G,B.
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/program.h"

int main(int argc, char** argv) {
    // A program may be started with no arguments at all, not even its name.
    std::string startedAs = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (std::optional<int> status = runCommandLine(programArguments(argc, argv))) return *status;
    startUp(startedAs);
    for (;;)
        runPass();
}
