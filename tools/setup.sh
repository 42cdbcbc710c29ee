#!/usr/bin/env bash
# Installs everything Velkor needs to build, test and render on Debian 12 (run as root).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev libsoxr-dev libpng-dev libfreetype-dev libx11-dev libxext-dev libxtst-dev xvfb
  fluid-soundfont-gm fluidsynth libebur128-dev fonts-dejavu-core fonts-dejavu-extra
  lv2-dev liblilv-dev lilv-utils  # the LV2 bundle and its lilv test host
  libjack-jackd2-dev jackd2        # the standalone velkor and its tests
  python3                          # the factory bank generator (its regenerate test)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
