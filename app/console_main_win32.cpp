// huelink.com: huelink's face for cmd.exe and PowerShell. A console program
// is waited for, its status is kept and its output lands before the next
// prompt; huelink.exe, a windowed program, gets none of that. The name
// `huelink` on a command line finds this one first (PATHEXT lists .COM
// before .EXE), while the Start menu, Explorer and a double-click start
// huelink.exe itself. It answers the command line with huelink.exe's own
// code, and hands a plain start to huelink.exe beside it.
#include <windows.h>

#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/command_line_system.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "platform/utf16_win32.h"
#include "platform/utf8.h"

namespace {

// Starts the windowed program in this program's folder, by its full path
// (never through the search path, which could find another huelink.exe
// first), with no arguments and none of this console's handles, and leaves
// it running: 0, or 1 once standard error has said why it could not start.
int startWindowedProgram() {
    std::string self = executablePath();
    std::string why = "the folder of huelink.com is unknown";
    if (!self.empty()) {
        std::wstring program = widened(joinPath(folderOf(self), "huelink.exe"));
        // CreateProcessW may write into the command line.
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &started)) {
            CloseHandle(started.hThread);
            CloseHandle(started.hProcess);
            return 0;
        }
        why = narrowed(program) + ": " + systemErrorText(GetLastError());
    }
    (void)writeStandard(StandardStream::error, "huelink: cannot start " + printable(why) + "\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = runCommandLine(programArguments(argc, argv))) return *status;
    return startWindowedProgram();
}
