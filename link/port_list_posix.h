// The Linux port list (port_list_posix.cpp) as its tests reach it: over a
// made-up /dev and sysfs.
#pragma once

#include <string>
#include <vector>

#include "link/port_list.h"
#include "link/port_numbers_posix.h"

// listPorts (link/port_list.h) with the devices looked for under `roots`.
std::vector<ListedPort> listPorts(const DeviceRoots& roots, const std::string& linkFolder);
