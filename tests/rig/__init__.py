"""The rig that runs huelink as a user meets it, shared by the end-to-end
tests, the Wine suite, the virtual-board tests and the benchmarks:

- harness: an X server with openbox, a pseudo-terminal as the port, the
  program in a folder of its own, its window driven and read back through
  the X server;
- field_model: what the window should show, computed independently of the
  program.

    from rig import field_model, harness

The folder that holds this package (tests/) must be on PYTHONPATH; CTest and
bench/run set it.
"""

from . import field_model, harness

__all__ = ["field_model", "harness"]
