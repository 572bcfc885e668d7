"""What the build states about the project, read where the build reads it:

    project_version()   the version project() in CMakeLists.txt gives, as text
    project_facts()     the set(name value) lines of cmake/project-facts.cmake
"""

import os
import re

_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def project_version():
    with open(os.path.join(_ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(\s*huelink\s+VERSION\s+([0-9.]+)", f.read()).group(1)


def project_facts():
    """{name: value}, with ${name} references to earlier facts filled in."""
    facts = {}
    with open(os.path.join(_ROOT, "cmake", "project-facts.cmake")) as f:
        for name, value in re.findall(r'(?m)^set\((\w+) ("[^"]*"|[^)]*)\)', f.read()):
            facts[name] = re.sub(r"\$\{(\w+)\}", lambda m: facts[m.group(1)], value.strip('"'))
    return facts
