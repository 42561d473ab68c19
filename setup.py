"""pip install . builds the native part of the Python module with CMake, from
the same sources as the program (pybind11-dev, zlib and nlohmann/json from
Debian's packages; offline: pip install --no-build-isolation .)."""
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


def cmake_version():
    """The version of project() in CMakeLists.txt, the one source of it."""
    with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"^project\(\s*varnelix\s+VERSION\s+([0-9][0-9.]*)\b", f.read(), re.MULTILINE)
    if not found:
        sys.exit("setup.py: no project(varnelix VERSION ...) in CMakeLists.txt")
    return found.group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.join(os.path.abspath(self.build_temp), "cmake")
        subprocess.run(["cmake", "-S", HERE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                        "-DPython3_EXECUTABLE=" + sys.executable], check=True)
        subprocess.run(["cmake", "--build", build, "-j2", "--target", "_varnelix"], check=True)
        built = os.path.join(build, "python", "varnelix")
        native = [f for f in os.listdir(built) if f.startswith("_varnelix") and f.endswith(".so")]
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(os.path.join(built, native[0]), target)


# What the build makes (the CMake build, the egg-info, the staged wheel) goes
# to a folder of its own outside the clone, so that pip install . leaves the
# source tree as it was, and never into the build/ of the project's CMake.
SCRATCH = tempfile.mkdtemp(prefix="varnelix-pip-")
atexit.register(shutil.rmtree, SCRATCH, True)

setup(version=cmake_version(), ext_modules=[CMakeExtension("varnelix._varnelix")],
      cmdclass={"build_ext": CMakeBuild},
      options={"egg_info": {"egg_base": SCRATCH}, "build": {"build_base": os.path.join(SCRATCH, "build")}})
