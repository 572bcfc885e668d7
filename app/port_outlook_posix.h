// Linux details of --list-ports (port_outlook_posix.cpp) that its tests
// reach: the commands that keep each board at its number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings_place.h"
#include "link/port_list.h"

// A board that keeps its number once a comN link to its stable name is made.
struct BoardPin {
    std::uint32_t number;
    std::string stableName;
};

// Each counted device of `ports` (from listPorts) with a /dev/serial/by-id
// name that no comN entry leads to yet, with the number it would keep: the
// one it has now, or, when a comN entry took that, the first number that
// names nothing.
std::vector<BoardPin> boardsToPin(const std::vector<ListedPort>& ports);

// The lines that tell how to make the comN links for `pins` (from
// boardsToPin), with the settings at `place` and `further` the settings
// folders after the program's own (furtherSettingsFolders): in the folder of
// the settings file read, or, for the system's file or none, in the user's
// own folder together with a huelink.ini there. None when there is nothing
// to pin or nowhere to pin it.
std::vector<std::string> pinningLines(const std::vector<BoardPin>& pins, const SettingsPlace& place,
                                      const std::vector<std::string>& further);

// A group that may open a device this user may not: its name, and whether
// the user joined it after this session began (the user database lists the
// user in it, the session has it not yet).
struct DeniedGroup {
    std::string name;
    bool joinedSince = false;
};

// permissionAdvice's lines for the groups of the devices this user may not
// open, one per device (`denied`): one line per group, however many of its
// devices there are.
std::vector<std::string> permissionAdviceLines(const std::vector<DeniedGroup>& denied);
