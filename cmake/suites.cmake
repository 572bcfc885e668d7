# When the tests are asked for (HUELINK_TESTS), every suite must be there: a
# suite whose tools are missing stops the configuration with its name and
# what it lacks, instead of leaving a green run that is not the whole suite.
# A build for running only (HUELINK_TESTS=OFF) needs none of this.

# Stops the configuration: `suite` cannot be registered without `missing`.
function(huelinkSuiteMissing suite)
  list(JOIN ARGN "; " missing)
  message(FATAL_ERROR "The ${suite} suite cannot be registered: missing ${missing}.\n"
                      "tools/setup --tests (or --windows for the Windows suite) installs what the tests "
                      "need; configure with -DHUELINK_TESTS=OFF to build only the program.")
endfunction()

# Finds each program of ARGN (a name on PATH, or an absolute path where a
# test runs that very file) and stops when any is missing.
function(huelinkSuiteNeedsPrograms suite)
  set(missing "")
  foreach(program IN LISTS ARGN)
    if(IS_ABSOLUTE ${program})
      if(NOT EXISTS ${program})
        list(APPEND missing ${program})
      endif()
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "HUELINK_PROGRAM_${program}" variable)
    find_program(${variable} ${program})
    if(NOT ${variable})
      list(APPEND missing ${program})
    endif()
  endforeach()
  if(missing)
    huelinkSuiteMissing(${suite} ${missing})
  endif()
endfunction()

# The desktops the window is tried under (tests/rig/desktops.py): the window
# managers Debian runs headless, the D-Bus session some of them need, and
# weston with Xwayland; i3-msg closes a window under i3, which draws no
# close button.
set(huelinkDesktopPrograms xfwm4 mutter kwin_x11 i3 i3-msg weston Xwayland dbus-run-session)
