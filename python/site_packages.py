"""Prints the folder, relative to PREFIX, that this interpreter imports a
package from when it is installed under PREFIX: its site folder that lies in
PREFIX's lib folder (Debian's lib/python3/dist-packages for /usr,
lib/python3.X/dist-packages for /usr/local, the user's site-packages for
~/.local, a virtual environment's own), else the site-packages of the
posix_prefix scheme (PREFIX/lib/python3.X/site-packages, for PYTHONPATH).

    site_packages.py PREFIX
"""
import os
import site
import sys
import sysconfig


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    prefix = os.path.realpath(sys.argv[1])
    searched = [site.getusersitepackages()] + site.getsitepackages()
    for folder in searched:
        relative = os.path.relpath(os.path.realpath(folder), prefix)
        # /usr/local/lib/... lies under /usr too, but is /usr/local's.
        if relative.split(os.sep)[0].startswith("lib"):
            print(relative)
            return
    folder = sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})
    print(os.path.relpath(folder, prefix))


if __name__ == "__main__":
    main()
