#!/usr/bin/env bash
# Installs every Debian 12 package the tool, its tests and its benchmarks need.
set -euo pipefail
PKGS=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-charts-dev
      qt6-serialport-dev libqt6opengl6-dev libgl-dev libspdlog-dev fonts-wqy-microhei
      clang libclang-rt-14-dev xvfb xauth)
PKGS+=(python3) # the reference script of the log-to-table benchmark
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
