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
  # store (libsqlcipher-dev comes from bookworm-backports, below)
  libssl-dev
  # shared libraries of the components
  nlohmann-json3-dev libexpected-dev libfmt-dev libicu-dev libhowardhinnant-date-dev
  libsodium-dev zlib1g-dev libmagic-dev
  # HTTPS (verified TLS): model downloads, the cloud transport, update checks, feedback and usage
  # reports; the update tests' signer and certificates
  libcurl4-openssl-dev minisign openssl
  # statement readers
  libpoppler-cpp-dev
  # report writers and document readers: PDF objects
  libqpdf-dev
  # document readers: scanned pages and photos, text recognition
  libjpeg-dev libpng-dev libheif-dev libtesseract-dev libleptonica-dev tesseract-ocr-eng
  # their tests render text PDFs, which needs a font
  fonts-dejavu-core
  # scanners (eSCL goes over the libcurl above): DNS-SD browsing, attached scanners, JPEG pages (libjpeg above)
  libavahi-client-dev libsane-dev
  # fuzzing the statement readers (clang with libFuzzer and its sanitizer runtimes)
  clang libclang-rt-14-dev
  # desktop program: loopback HTTP server (Boost.Beast; cpp-httplib is the tests' client),
  # Secret Service, the optional window
  libboost-dev libcpp-httplib-dev libsecret-1-dev libwebkit2gtk-4.1-dev
  # its tests: a real Secret Service on a private bus, the browser, a display for the window
  dbus dbus-daemon gnome-keyring chromium xvfb xauth
  # outside readers that check the written CSV, XLSX and PDF files
  python3 python3-openpyxl libreoffice-calc-nogui qpdf poppler-utils
  # the benchmarks' floors: the quick plan's NumPy model
  python3-numpy
)

# The page bundle and the browser tests are built with the machine's Node.js (20.19 or later)
# and npm; Debian 12's own Node.js is too old for them.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "Marlow needs Node.js 20.19 or later with npm on PATH to build its page bundle." >&2
  exit 1
fi

# The store needs SQLCipher 4.6, which Debian 12 ships only in its bookworm-backports suite.
sqlcipher_min=4.6.1
backports_list=/etc/apt/sources.list.d/marlow-bookworm-backports.sources
backports_pin=/etc/apt/preferences.d/marlow-bookworm-backports

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

sqlcipher_ready() {
  installed libsqlcipher-dev &&
    dpkg --compare-versions "$(dpkg-query -W -f='${Version}' libsqlcipher-dev)" ge "$sqlcipher_min"
}

# The archive address of the machine's own Debian 12 source, so that a local mirror keeps
# serving: from the deb822 files first, then from the one-line lists.
debian_archive() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$backports_list" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        uri = ""; deb = 0; suite = 0; comp = 0
        for (i = 1; i <= NF; i++) {
          line = $i; sub(/#.*/, "", line)
          if (line ~ /^Types:/ && line ~ /[ \t]deb([ \t]|$)/) deb = 1
          if (line ~ /^URIs:/) { split(line, w, /[ \t]+/); uri = w[2] }
          if (line ~ /^Suites:/ && line ~ /[ \t]bookworm([ \t]|$)/) suite = 1
          if (line ~ /^Components:/ && line ~ /[ \t]main([ \t]|$)/) comp = 1
        }
        if (deb && suite && comp && uri != "") { print uri; exit }
      }' "$f"
  done | head -n 1 | grep . && return 0
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" {
      i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      if ($(i + 1) == "bookworm") { for (j = i + 2; j <= NF; j++) if ($j == "main") { print $i; exit } }
    }' | head -n 1 | grep .
}

# Adds bookworm-backports for the SQLCipher packages alone: every other package of that suite is
# pinned away, so the rest stays on Debian 12's main suite.
add_backports() {
  local archive keyring=/usr/share/keyrings/debian-archive-keyring.gpg signed=""
  [ -f "$keyring" ] && signed="Signed-By: $keyring"
  if ! archive=$(debian_archive); then
    echo "No Debian 12 (bookworm) main source found in /etc/apt to take bookworm-backports from." >&2
    exit 1
  fi
  cat >"$backports_list" <<SOURCES
Types: deb
URIs: $archive
Suites: bookworm-backports
Components: main
$signed
SOURCES
  cat >"$backports_pin" <<'PIN'
Package: *
Pin: release n=bookworm-backports
Pin-Priority: -10

Package: libsqlcipher-dev libsqlcipher1
Pin: release n=bookworm-backports
Pin-Priority: 990
PIN
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
sqlcipher_ready || missing+=(libsqlcipher-dev)

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Marlow needs these packages (libsqlcipher-dev $sqlcipher_min or later from Debian's" >&2
  echo "bookworm-backports suite; running this script as root adds that suite). Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
sqlcipher_ready || add_backports
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
if ! sqlcipher_ready; then
  echo "libsqlcipher-dev $sqlcipher_min or later could not be installed from bookworm-backports." >&2
  exit 1
fi
