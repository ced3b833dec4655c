#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/install-deps.sh [native] [windows] [windows-clang] [package] [sanitize] [lint] [icon]
#                               [web] [spreadsheet]
#        (default: native)
set -euo pipefail

native=(cmake ninja-build g++ pkgconf python3 googletest libpcre2-dev libsimdjson-dev libcli11-dev
        # A real ASS reader for the tests of --format ass; xmllint, which checks FCPXML against
        # Apple's DTD.
        ffmpeg libxml2-utils
        # Unicode's data: the grapheme cluster table is made from it
        # (scripts/make_grapheme_breaks.py), and the unit tests run its own test of the rules.
        unicode-data
        # The web page's modules tested without a browser.
        nodejs
        # --convert: OpenCC with its dictionaries, and its own opencc, which the tests compare with.
        libopencc-dev libopencc-data opencc)

# The Windows build: the cross compiler, Debian's sources of the libraries, Wine for the tests.
windows=(cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools dpkg-dev wine wine64 python3 unicode-data
         googletest libcli11-dev
         # --convert: the dictionaries the packages ship (Debian's), the opencc the tests compare
         # with, and Node.js, whose npm brings OpenCC's source (scripts/build-deps.sh).
         libopencc1.1 libopencc-data opencc nodejs
         # The window tests: a virtual display, its pictures and windows, Chinese in the UI fonts.
         xvfb imagemagick x11-utils fonts-noto-cjk
         # Chinese and English locales: Wine takes a program's language and the character set of
         # its arguments from the locale the tests run it in.
         locales)
# Clang and lld, the second toolchain the Windows build is checked with (windows-clang preset).
windows_clang=(clang lld)
# The packages (cmake --build --preset ... --target package): the Windows installer's compiler, the
# manual page from --help, the .deb's dependencies, and the licence of the command line's parser.
package=(nsis help2man dpkg-dev libcli11-dev
         # OpenCC's and marisa's licences, for the packages that carry them.
         libopencc1.1 libmarisa0)
# The sanitize preset: clang with its sanitizer and libFuzzer runtimes, llvm-symbolizer for
# readable reports.
sanitize=(cmake ninja-build clang libclang-rt-14-dev llvm python3 googletest libpcre2-dev libcli11-dev
          libsimdjson-dev unicode-data libopencc-dev libopencc-data opencc)
# The web page: Emscripten (with Debian's acorn for its JavaScript tools), the option parser's
# headers and the libraries' licence files, Node.js, whose npm installs the browser tests' driver
# (puppeteer-core), Debian's Chromium to run them in, the Chinese fonts for its screenshots, and
# unzip under a Chinese locale for the names in its zips.
web=(emscripten node-acorn libcli11-dev libpcre2-dev libsimdjson-dev nodejs chromium
     fonts-noto-cjk dpkg-dev cmake ninja-build python3 unzip locales)
# LibreOffice's spreadsheet without its windows: the CSV test opens our files in it, headless, to
# see that no cell becomes a formula (about 200 MB; it skips with a message when missing).
spreadsheet=(libreoffice-calc-nogui)
# The code's layout (scripts/check-format.sh), its checks (scripts/tidy.sh: clang-tidy over the
# native and the windows-clang builds' compile commands) and the JavaScript's and Python's rules
# (scripts/lint-js.sh, scripts/lint-python.sh).
lint=(clang-format clang-tidy git python3 eslint flake8)
# Drawing the program's icon (scripts/make-icon.sh).
icon=(librsvg2-bin imagemagick python3)
packages=()
for group in "${@:-native}"; do
  case "$group" in
    native) packages+=("${native[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    windows-clang) packages+=("${windows_clang[@]}") ;;
    package) packages+=("${package[@]}") ;;
    lint) packages+=("${lint[@]}") ;;
    icon) packages+=("${icon[@]}") ;;
    sanitize) packages+=("${sanitize[@]}") ;;
    web) packages+=("${web[@]}") ;;
    spreadsheet) packages+=("${spreadsheet[@]}") ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

# The locales the tests run programs in, made when missing (localedef changes no configuration).
make_locales() {
  [[ " ${packages[*]} " == *" locales "* ]] || return 0
  for locale in zh_CN en_US; do
    locale -a 2>/dev/null | grep -qix "$locale.utf-\?8" && continue
    if [ "$(id -u)" -ne 0 ]; then
      echo "install-deps: missing locale $locale.UTF-8 (run as root, or make it with localedef)" >&2
      return 1
    fi
    localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
  done
}

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && { make_locales; exit 0; }

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root, or install them yourself)" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
make_locales
