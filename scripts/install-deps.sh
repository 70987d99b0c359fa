#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing.
# Usage: scripts/install-deps.sh build|test|bench|fuzz|tidy|package ...
set -euo pipefail

packages=()
for need in "$@"; do
    case "$need" in
        build) packages+=(g++ make cmake pkg-config qt6-base-dev libgl-dev fonts-dejavu-core fonts-dejavu-extra libcli11-dev nlohmann-json3-dev libsystemd-dev) ;;
        test) packages+=(libgtest-dev libgmock-dev util-linux rsync python3 acl libcap2-bin systemd dbus mount fuse3 fusefat dosfstools exfat-fuse exfatprogs ntfs-3g xvfb
                         at-spi2-core python3-pyatspi xdotool imagemagick clang git openssh-server openssh-client rclone) ;;
        bench) packages+=(libbenchmark-dev rsync coreutils diffutils python3 acl time openssh-server openssh-client) ;;
        fuzz) packages+=(clang libclang-rt-dev) ;;
        tidy) packages+=(clang-tidy) ;;
        package) packages+=(dpkg-dev file lintian appstream) ;;
        *) echo "install-deps: unknown need '$need'" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "install-deps: missing ${missing[*]}; run as root or install sudo" >&2
    exit 1
fi
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
