#!/usr/bin/env bash
# Builds the two Debian packages (zephyrcask-cli and zephyrcask) into build-package/ with the
# distribution's hardening flags, checks what they install, and holds them to lintian: any error or
# warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build package

# Fortify, stack protector, relro, bindnow and PIE, as Debian builds its own packages; run from the
# source folder, so that -ffile-prefix-map keeps the build's path out of the programs. CMake reads no
# CPPFLAGS, so they go in with the compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DZC_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-package -j "${JOBS:-2}"
rm -f build-package/*.deb
(cd build-package && cpack >/dev/null)

tests/install/check_install.py build-package .
appstreamcli validate --no-net resources/desktop/*.metainfo.xml
lintian --fail-on error,warning build-package/*.deb
ls -l build-package/*.deb
