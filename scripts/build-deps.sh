#!/usr/bin/env bash
# Builds PCRE2 (8-bit) and simdjson as static libraries for another system, from Debian's source
# packages, and OpenCC's conversion classes with marisa (--convert) from OpenCC's npm package,
# and installs them with their CMake package files into PREFIX:
#   windows  64-bit Windows with MinGW-w64 (PCRE2 with its JIT)
#   wasm     WebAssembly with Emscripten (no JIT, no threads: a browser's worker runs it)
#
# Usage: scripts/build-deps.sh windows|wasm [PREFIX]     (default: build/TARGET-deps/prefix)
#
# Then configure with the preset of that name (windows: cmake/mingw-w64-x86_64.cmake as the
# toolchain, wasm: cmake/emscripten-wasm32.cmake; CMAKE_PREFIX_PATH=PREFIX).
#
# The sources are the versions of the installed libpcre2-dev and libsimdjson-dev; when those are
# not installed, or the archive does not serve their source, the newest version it does serve.
# OpenCC: Debian's archive here serves no source of opencc or marisa, so the source is OpenCC's
# own package of the npm registry (through the machine's npm), which carries marisa 0.2.6, the
# version of Debian's libmarisa0, in deps/: the version pinned below, checked against its
# SHA-512 below. Debian's OpenCC is 1.1.6, of which the npm registry has no package; the classes
# used are the same (their headers differ from Debian's in nothing the export uses), and the
# dictionaries the packages ship are Debian's own (cmake/TekoraOpenCC.cmake). The recipe is
# cmake/opencc/CMakeLists.txt: OpenCC's package has none but node-gyp's.
# A stamp in PREFIX records what was built, for which native versions, and a hash of this script
# and the toolchain file: when all match, the script exits at once.
# apt runs with its own state under build/TARGET-deps/apt and never touches the system's lists.
# Every step's output goes to build/TARGET-deps/logs; a failing step prints the end of its log.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:-}
case "$target" in
  windows)
    toolchain="$root/cmake/mingw-w64-x86_64.cmake"
    tools=(g++-mingw-w64-x86-64-posix mingw-w64-tools dpkg-dev cmake ninja-build nodejs)
    jit=ON threads=ON cxx_flags= ;;
  wasm)
    toolchain="$root/cmake/emscripten-wasm32.cmake"
    tools=(emscripten node-acorn dpkg-dev cmake ninja-build nodejs)
    # No JIT: a browser compiles no machine code of ours; and a worker of one thread.
    jit=OFF threads=OFF cxx_flags=-fwasm-exceptions
    # emcc's JavaScript tools need Debian's acorn, which a Node.js not from Debian does not see.
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} ;;
  *) echo "usage: scripts/build-deps.sh windows|wasm [PREFIX]" >&2; exit 2 ;;
esac
work="$root/build/$target-deps"
prefix_default="$work/prefix"
prefix=${2:-$prefix_default}
case "$prefix" in /*) ;; *) prefix="$root/$prefix" ;; esac

say() { echo "build-deps $target: $*"; }
warn() { echo "build-deps $target: warning: $*" >&2; }
die() { echo "build-deps $target: error: $*" >&2; exit 1; }

# step LOG MESSAGE COMMAND...: prints MESSAGE, runs COMMAND with its output in logs/LOG.log; on
# failure shows the end of the log and stops.
step() {
  local log="$work/logs/$1.log" message=$2; shift 2
  say "$message"
  if ! "$@" >"$log" 2>&1; then
    echo "build-deps $target: error: '$message' failed; last lines of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# OpenCC's npm package, pinned by its content.
opencc_version=1.1.8
opencc_sha512=2407faf8dc6676a97047c29acc7a699d55cad99faaf72ff55715686d6881b4a3c8eda1abf15d740248c77935919f2d866ef7a779271503262fecaf208f40f4fd

stamp="$prefix/share/tekora-$target-deps.stamp"
[ -f "$toolchain" ] || die "missing $toolchain"

# The source version that built an installed Debian binary package, or nothing.
native_source_version() {
  dpkg-query -W -f='${db:Status-Abbrev} ${source:Version}' "$1" 2>/dev/null |
    awk '$1 == "ii" { print $2 }'
}
want_pcre2=$(native_source_version libpcre2-dev)
want_simdjson=$(native_source_version libsimdjson-dev)
# The toolchain file and what it includes: a change to either builds the libraries again.
recipe=$(cat "${BASH_SOURCE[0]}" "$toolchain" "$root/cmake/prefixes_as_find_roots.cmake" \
             "$root/cmake/opencc/CMakeLists.txt" | sha256sum | cut -d' ' -f1)

# --- cache -------------------------------------------------------------------------------------
stamp_value() { awk -v k="$1" '$1 == k { print $2 }' "$stamp" 2>/dev/null; }
if [ -f "$stamp" ] &&
   [ "$(stamp_value recipe)" = "$recipe" ] &&
   [ -n "$(stamp_value pcre2)" ] && [ -n "$(stamp_value simdjson)" ] &&
   [ "$(stamp_value pcre2-native)" = "${want_pcre2:-none}" ] &&
   [ "$(stamp_value simdjson-native)" = "${want_simdjson:-none}" ] &&
   [ -f "$prefix/lib/libpcre2-8.a" ] && [ -f "$prefix/cmake/pcre2-config.cmake" ] &&
   [ -f "$prefix/lib/libsimdjson.a" ] && [ -f "$prefix/lib/cmake/simdjson/simdjson-config.cmake" ] &&
   [ "$(stamp_value opencc)" = "$opencc_version" ] && [ -f "$prefix/lib/libopencc.a" ] &&
   [ -f "$prefix/lib/libmarisa.a" ] && [ -f "$prefix/include/opencc/Converter.hpp" ]; then
  say "up to date in $prefix (pcre2 $(stamp_value pcre2), simdjson $(stamp_value simdjson)," \
      "opencc $opencc_version)"
  exit 0
fi

mkdir -p "$work/logs"
exec 9>"$work/.lock"
flock 9

# --- tools -------------------------------------------------------------------------------------
missing=()
for package in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || die "missing packages: ${missing[*]} (run as root, or install them)"
  export DEBIAN_FRONTEND=noninteractive
  step system-apt-update "apt-get update (system, to install ${missing[*]})" apt-get update
  step system-apt-install "apt-get install ${missing[*]}" apt-get install -y --no-install-recommends "${missing[@]}"
else
  say "tools present: ${tools[*]}"
fi

# --- apt state of our own ----------------------------------------------------------------------
# The archive URIs the machine's apt uses (one-line .list or deb822 .sources files).
system_uris() {
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  sed -e 's/#.*//' "${files[@]}" |
    awk '/^[[:space:]]*(deb|deb-src)[[:space:]]/ {
           for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\//) { print $i; break }
         }
         /^[[:space:]]*URIs:/ { for (i = 2; i <= NF; i++) print $i }'
}
uris=$(system_uris)
archive_uri=$(grep -E '/debian/?$' <<<"$uris" | head -n1 || true)
security_uri=$(grep -E '/debian-security/?$' <<<"$uris" | head -n1 || true)
[ -n "$archive_uri" ] ||
  die "no Debian archive (a URI ending in /debian) in the machine's apt sources" \
      "(/etc/apt/sources.list, /etc/apt/sources.list.d/): add one, or build PCRE2 and" \
      "simdjson for $target yourself and pass their prefix as CMAKE_PREFIX_PATH"
# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
signed_by=""
[ -f /usr/share/keyrings/debian-archive-keyring.gpg ] &&
  signed_by="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
{
  echo "deb-src ${signed_by}${archive_uri%/} $codename main"
  echo "deb-src ${signed_by}${archive_uri%/} $codename-updates main"
  # Security updates where the machine has their archive too.
  [ -z "$security_uri" ] || echo "deb-src ${signed_by}${security_uri%/} $codename-security main"
} >"$apt_dir/sources.list"
# Read after the system's configuration: drop its update hooks, which act on the system's lists.
cat >"$apt_dir/apt.conf" <<'EOF'
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
EOF
apt_opts=(
  -c "$apt_dir/apt.conf"
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::Cache::pkgcache="
  -o "Dir::Cache::srcpkgcache="
  -o "Acquire::Languages=none"
)
# apt drops to the _apt user to download; let it write there, or it warns and runs as root.
chmod 0755 "$work" "$apt_dir"
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
  mkdir -p "$work/src"
  chown _apt "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work/src"
fi
step apt-update "apt-get update (own lists in $apt_dir, from ${archive_uri%/})" \
  apt-get "${apt_opts[@]}" update

# The versions of a source package to try, best first: the native one when the archive lists
# it, then the others from the newest down.
candidate_versions() {
  local package=$1 want=$2 available
  available=$(apt-cache "${apt_opts[@]}" showsrc "$package" 2>/dev/null |
              awk '/^Version:/ { print $2 }' | sort -u)
  [ -n "$available" ] || die "no source package '$package' in $apt_dir/sources.list"
  if [ -n "$want" ]; then
    if grep -qxF "$want" <<<"$available"; then
      echo "$want"
    else
      warn "$package $want (the installed native version) is not in the archive"
    fi
  fi
  awk -v want="$want" '$0 != want' <<<"$available" | sort -r -V
}

# Downloads the best version of a source package that the archive really serves into src/ (kept:
# a later run reuses the files), and unpacks it with Debian's patches applied. Sets $version and
# $srcdir.
fetch() {
  local package=$1 want=$2 log="$work/logs/download-$1.log" v dsc
  mkdir -p "$work/src"
  version=""
  for v in $(candidate_versions "$package" "$want"); do
    say "download source $package $v"
    if (cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "$package=$v") \
         >"$log" 2>&1; then
      version=$v
      break
    fi
    warn "the archive does not serve $package $v ($(grep -m1 '^E:' "$log" || echo "see $log"))"
  done
  [ -n "$version" ] || die "no version of $package could be downloaded; see $log"
  dsc="$work/src/${package}_${version#*:}.dsc"
  [ -f "$dsc" ] || die "apt-get source did not leave $dsc"
  srcdir="$work/src/$package-$version"
  rm -rf "$srcdir"
  step "unpack-$package" "unpack $package $version" dpkg-source --no-copy -x "$dsc" "$srcdir"
}

# --- build -------------------------------------------------------------------------------------
jobs=$(nproc 2>/dev/null || echo 2)
# The default prefix is emptied first so that no stale file stays; a prefix given on the command
# line is installed over, never deleted.
rm -f "$stamp"
if [ "$prefix" = "$prefix_default" ]; then
  rm -rf "$prefix"
fi
mkdir -p "$prefix"

cmake_build() {
  local name=$1 src=$2; shift 2
  local build="$work/build/$name"
  rm -rf "$build"
  step "configure-$name" "configure $name" cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF \
    ${cxx_flags:+"-DCMAKE_CXX_FLAGS=$cxx_flags"} \
    "$@"
  step "build-$name" "build $name" cmake --build "$build" --parallel "$jobs"
  step "install-$name" "install $name into $prefix" cmake --install "$build"
}

fetch pcre2 "$want_pcre2"
ver_pcre2=$version
cmake_build pcre2 "$srcdir" \
  -DBUILD_STATIC_LIBS=ON \
  -DPCRE2_BUILD_PCRE2_8=ON \
  -DPCRE2_BUILD_PCRE2_16=OFF \
  -DPCRE2_BUILD_PCRE2_32=OFF \
  -DPCRE2_SUPPORT_JIT=$jit \
  -DPCRE2_SUPPORT_UNICODE=ON \
  -DPCRE2_BUILD_PCRE2GREP=OFF \
  -DPCRE2_BUILD_TESTS=OFF \
  -DPCRE2_SUPPORT_LIBBZ2=OFF \
  -DPCRE2_SUPPORT_LIBZ=OFF \
  -DPCRE2_SUPPORT_LIBEDIT=OFF \
  -DPCRE2_SUPPORT_LIBREADLINE=OFF
# PCRE2 10.42 has no switch for its man pages and HTML manual and always installs them (into
# man/ and share/doc/pcre2/): remove the ones this install wrote.
drop_pcre2_docs() {
  grep -E '/(man/man[0-9]+|share/doc/pcre2/html)/[^/]+$' "$work/build/pcre2/install_manifest.txt" |
    while IFS= read -r f; do rm -f "$f"; done
  for d in man/man1 man/man3 man share/doc/pcre2/html share/doc/pcre2 share/doc; do
    rmdir "$prefix/$d" 2>/dev/null || true
  done
}
step drop-pcre2-docs "remove the pcre2 manual from $prefix" drop_pcre2_docs
# PCRE2 10.42's cmake/pcre2-config.cmake looks for the DLL's import library unless its user sets
# PCRE2_USE_STATIC_LIBS=ON first; find_package(PCRE2 CONFIG COMPONENTS 8BIT) then fails (a hard
# error when an outer find_package(PCRE2 REQUIRED) leaks its REQUIRED into it). This prefix
# holds only the static library, so static becomes the default; an explicit OFF still wins.
static_pcre2_config() {
  local config="$prefix/cmake/pcre2-config.cmake"
  sed -i 's/^\( *\)if (PCRE2_USE_STATIC_LIBS)$/\1if (PCRE2_USE_STATIC_LIBS OR NOT DEFINED PCRE2_USE_STATIC_LIBS)/' \
    "$config"
  local n
  n=$(grep -c '^ *if (PCRE2_USE_STATIC_LIBS OR NOT DEFINED PCRE2_USE_STATIC_LIBS)$' "$config" || true)
  [ "$n" -eq 2 ] || { echo "expected 2 tests of PCRE2_USE_STATIC_LIBS in $config, made $n" >&2; return 1; }
}
step static-pcre2-config "make static the default of $prefix/cmake/pcre2-config.cmake" \
  static_pcre2_config

fetch simdjson "$want_simdjson"
ver_simdjson=$version
cmake_build simdjson "$srcdir" \
  -DSIMDJSON_DEVELOPER_MODE=OFF \
  -DSIMDJSON_ENABLE_THREADS=$threads

# OpenCC's npm package into src/ (kept while it matches the pinned hash), unpacked into
# src/opencc-VERSION, from which the native build compiles the Linux .tar.gz's OpenCC too.
fetch_opencc() {
  local tarball="$work/src/opencc-$opencc_version.tgz"
  local unpacked="$work/src/opencc-$opencc_version"
  command -v npm >/dev/null || die "no npm, which brings OpenCC's source (install Node.js)"
  if ! echo "$opencc_sha512  $tarball" | sha512sum --quiet -c - >/dev/null 2>&1; then
    rm -f "$tarball"
    (cd "$work/src" && npm pack --silent "opencc@$opencc_version") \
      >"$work/logs/download-opencc.log" 2>&1 ||
      die "npm could not fetch opencc@$opencc_version; see $work/logs/download-opencc.log"
    echo "$opencc_sha512  $tarball" | sha512sum --quiet -c - ||
      die "$tarball is not the opencc@$opencc_version this script was written for"
  fi
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  tar -xzf "$tarball" -C "$unpacked" --strip-components=1
  srcdir=$unpacked
}
say "download and unpack opencc $opencc_version (npm)"
mkdir -p "$work/src"
fetch_opencc
cmake_build opencc "$root/cmake/opencc" -DOPENCC_SOURCE_DIR="$srcdir"

for f in lib/libpcre2-8.a cmake/pcre2-config.cmake lib/libsimdjson.a \
         lib/cmake/simdjson/simdjson-config.cmake lib/libopencc.a lib/libmarisa.a \
         include/opencc/Converter.hpp; do
  [ -f "$prefix/$f" ] || die "the install left no $prefix/$f"
done

mkdir -p "$(dirname "$stamp")"
cat >"$stamp" <<EOF
pcre2 $ver_pcre2
pcre2-native ${want_pcre2:-none}
simdjson $ver_simdjson
simdjson-native ${want_simdjson:-none}
opencc $opencc_version
recipe $recipe
EOF
say "done: pcre2 $ver_pcre2, simdjson $ver_simdjson and opencc $opencc_version in $prefix"
