#!/usr/bin/env bash
# Installs every Debian package Melvanta needs to build, test and run.
# Idempotent: the package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3 python3-mido
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxext-dev libxrender-dev libxtst-dev xvfb x11-utils openbox
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation fonts-liberation2
  libpng-dev
  libfluidsynth-dev fluid-soundfont-gm fluidsynth
  libresample1-dev
  jackd2 libjack-jackd2-dev
  sox midicsv python3-mido
  libasound2-dev alsa-utils
  dpf-plugins-vst amsynth zynaddsubfx-vst lsp-plugins-vst
  # What a desktop has and a minimal system lacks: amsynth's editor (GTK) reads the desktop's
  # interface settings, whose GSettings schemas are missing there, and without them it aborts.
  gsettings-desktop-schemas
  clang-14 libclang-rt-14-dev clang-tidy clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps.sh: these Debian packages are missing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: installing them needs root: run this as root, or install sudo first:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  # Asked once, here: the steps below reuse it.
  if ! sudo -n true 2>/dev/null; then
    echo "install-deps.sh: installing them needs root; sudo asks for your password once."
    if ! sudo -v; then
      echo "install-deps.sh: sudo refused (you may not use sudo here, or the password was wrong)." >&2
      echo "install-deps.sh: ask someone who may to run, as root:" >&2
      echo "  apt-get install ${missing[*]}" >&2
      exit 1
    fi
  fi
  SUDO="sudo -n"
  # An install can outlast sudo's memory of the password: it is refreshed meanwhile.
  (while sleep 60; do sudo -n true 2>/dev/null || exit; done) &
  keeper=$!
  trap 'kill "$keeper" 2>/dev/null' EXIT
fi

echo "install-deps.sh: installing them with apt-get..."
# jackd2 asks about real-time priority; answer for unattended installs.
if command -v debconf-set-selections >/dev/null 2>&1; then
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections \
    || echo "install-deps.sh: could not preset jackd2's question; apt-get may ask it." >&2
fi
$SUDO apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
