#!/usr/bin/env bash
# Installs the Debian packages a fresh machine lacks, and nothing it already has
# (clang and its sanitizer run-time libraries serve the sanitizer build, lld
# links both builds; netbase gives the services database that port names are
# looked up in; some tests drive their peers with python3).
set -euo pipefail
need=()
for p in cmake ninja-build g++ ccache zlib1g-dev liblz4-dev libpcre3-dev libdfp-dev \
         libdouble-conversion-dev libffi-dev libpng-dev libjpeg62-turbo-dev libgif-dev libgtest-dev clang-14 \
         libclang-rt-14-dev lld netbase python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi
