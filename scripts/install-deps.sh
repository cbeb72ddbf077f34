#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Marlow needs.
# Idempotent: packages already present are left alone. As root it installs;
# otherwise it prints the apt-get line to run and fails if anything is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # store
  libsqlcipher-dev libssl-dev
  # shared libraries of the components
  nlohmann-json3-dev libexpected-dev libfmt-dev libicu-dev libhowardhinnant-date-dev
  libsodium-dev zlib1g-dev libmagic-dev
  # model downloads and the cloud transport (HTTPS with verified TLS)
  libcurl4-openssl-dev
  # statement readers
  libpoppler-cpp-dev
  # report writers: PDF objects
  libqpdf-dev
  # fuzzing the statement readers (clang with libFuzzer and its sanitizer runtimes)
  clang libclang-rt-14-dev
  # desktop program: loopback HTTP server (Boost.Beast; cpp-httplib is the tests' client),
  # Secret Service, the optional window
  libboost-dev libcpp-httplib-dev libsecret-1-dev libwebkit2gtk-4.1-dev
  # its tests: a real Secret Service on a private bus, the browser, a display for the window
  dbus dbus-daemon gnome-keyring chromium xvfb xauth
  # outside readers that check the written CSV, XLSX and PDF files
  python3 python3-openpyxl libreoffice-calc-nogui qpdf poppler-utils
)

# The page bundle and the browser tests are built with the machine's Node.js (20.19 or later)
# and npm; Debian 12's own Node.js is too old for them.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "Marlow needs Node.js 20.19 or later with npm on PATH to build its page bundle." >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Marlow needs these packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
