// Which device is port n on Windows: the port COMn itself, by the name that
// reaches every port number ("COM10" and above open only as "\\.\COM10").
// Windows keeps the numbers; there are no links to look for.
#include "link/serial_system.h"

std::string serialDevicePath(std::uint32_t portNumber, const std::string& /*linkFolder*/) {
    return "\\\\.\\COM" + std::to_string(portNumber);
}
