// Linux details of the command line (command_line_posix.cpp) that its tests
// reach: the commands that keep each board at its number.
#pragma once

#include <string>
#include <vector>

#include "app/port_list_posix.h"
#include "app/settings_place.h"

// The lines that tell how to make the comN links for `pins` (from
// boardsToPin), with the settings at `place` and `further` the settings
// folders after the program's own (furtherSettingsFolders): in the folder of
// the settings file read, or, for the system's file or none, in the user's
// own folder together with a huelink.ini there. None when there is nothing
// to pin or nowhere to pin it.
std::vector<std::string> pinningLines(const std::vector<BoardPin>& pins, const SettingsPlace& place,
                                      const std::vector<std::string>& further);
