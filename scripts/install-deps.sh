#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run
# Quillory: Debian packages first, then the pinned npm packages. Quick when
# everything is already there. With --bench also the fonts the long-text
# benchmark draws other scripts with (Thai, CJK, emoji), which tests leave
# out: text measurement in tests stays the same on every machine.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-svg-dev
  libicu-dev libjavascriptcoregtk-6.0-dev libexpected-dev libsimdjson-dev
  libxcb1-dev libxcb-xtest0-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-keysyms1-dev libxcb-xkb-dev
  x11proto-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core sound-theme-freedesktop
  lsof iproute2 xdg-utils procps file
  tzdata shared-mime-info desktop-file-utils
  xterm stterm rxvt-unicode zsh fish ksh tcsh mksh posh yash xdotool xclip python3 openbox twm trayer wrk
  strace libnss-wrapper
  clang libclang-rt-dev ccache
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(fonts-thai-tlwg fonts-wqy-microhei fonts-noto-color-emoji)
fi
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f package-lock.json ]; then
  stamp=node_modules/.package-lock.json
  if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
fi
