#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing).
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
      libcli11-dev libfmt-dev libtermkey-dev libvterm-dev libncurses-dev
      ncurses-term tmux lua5.4 desktop-file-utils
      libdbd-xbase-perl python3-dbf pgdbf libsqlite3-dev libffi-dev
      libasound2-dev libsndfile1-dev
      libcairo2-dev fonts-dejavu-core poppler-utils libstb-dev
      libsystemd-dev dbus)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi
