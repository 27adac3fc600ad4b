#!/usr/bin/env bash
# Builds the screen-text reader's libraries for Windows from Debian's source
# packages: Leptonica (every image library off: the program hands it pixels)
# and Tesseract (the LSTM engine only), cross-built with CMake and the
# project's mingw-w64 toolchain file, static. Beside them, the Portuguese and
# English models from Debian's tesseract-ocr-por and tesseract-ocr-eng, and
# the licenses of all three for the installer.
#
# The result is kept outside the clone, in a folder named by the three
# versions and the hash of this script and of the fetch helper, so a new clone
# or a new worktree builds nothing; .cache/reader in the clone points at it.
# Called by scripts/setup.sh; quick when the folder is there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/debian-source.sh

cache_root=${GT_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/gravador-tavu}
apt_dir=$cache_root/apt
mkdir -p "$cache_root"
link=.cache/reader

started=$(date +%s)
hash=$(cat scripts/build-reader.sh scripts/debian-source.sh cmake/mingw-w64.cmake | sha256sum | cut -c1-12)

# A folder already made for this script needs no apt at all: the versions are
# part of its name, so the newest one of this hash is taken.
existing=$(ls -d "$cache_root"/reader-*-"$hash" 2>/dev/null | tail -1 || true)
if [ -n "$existing" ] && [ -f "$existing/.done" ]; then
  mkdir -p .cache
  [ "$(readlink "$link" 2>/dev/null)" = "$existing" ] || ln -sfn "$existing" "$link"
  exit 0
fi

debian_source_apt_dir "$apt_dir"
tess_version=$(debian_source_version "$apt_dir" tesseract)
lept_version=$(debian_source_version "$apt_dir" leptonlib)
models_version=$(debian_source_version "$apt_dir" tesseract-lang)
if [ -z "$tess_version" ] || [ -z "$lept_version" ] || [ -z "$models_version" ]; then
  echo "build-reader: the source packages tesseract, leptonlib and tesseract-lang are not in the archive" >&2
  exit 1
fi
key="tesseract-$tess_version-leptonlib-$lept_version-models-$models_version"
key=${key//[:~+]/_}
out=$cache_root/reader-$key-$hash

if [ ! -f "$out/.done" ]; then
  echo "setup: building the screen-text reader (Tesseract $tess_version, Leptonica $lept_version)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  rm -rf "$out"
  mkdir -p "$out/licenses" "$out/tessdata"
  toolchain=$PWD/cmake/mingw-w64.cmake
  jobs=$(nproc)

  debian_source_fetch "$apt_dir" leptonlib "$work/leptonlib"
  cmake -S "$work/leptonlib" -B "$work/leptonlib-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DSW_BUILD=OFF -DBUILD_PROG=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON \
    -DCMAKE_INSTALL_PREFIX="$out" >/dev/null
  cmake --build "$work/leptonlib-build" -j "$jobs" >/dev/null
  cmake --install "$work/leptonlib-build" >/dev/null
  cp "$work/leptonlib/leptonica-license.txt" "$out/licenses/leptonica.txt"

  debian_source_fetch "$apt_dir" tesseract "$work/tesseract"
  # Tesseract links "-lWs2_32", which mingw-w64 ships as libws2_32.a: on a
  # case-sensitive file system the linker needs a name of that spelling.
  mkdir -p "$work/ws2"
  ln -s "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libws2_32.a)" "$work/ws2/libWs2_32.a"
  cmake -S "$work/tesseract" -B "$work/tesseract-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DSW_BUILD=OFF -DBUILD_TRAINING_TOOLS=OFF \
    -DBUILD_TESTS=OFF -DDISABLE_ARCHIVE=ON -DDISABLE_CURL=ON -DGRAPHICS_DISABLED=ON -DOPENMP_BUILD=OFF \
    -DDISABLED_LEGACY_ENGINE=ON -DINSTALL_CONFIGS=OFF -DCMAKE_EXE_LINKER_FLAGS="-L$work/ws2 -static" \
    -DLeptonica_DIR="$out/lib/cmake/leptonica" -DCMAKE_INSTALL_PREFIX="$out" >/dev/null
  cmake --build "$work/tesseract-build" -j "$jobs" >/dev/null
  cmake --install "$work/tesseract-build" >/dev/null
  cp "$work/tesseract/LICENSE" "$out/licenses/tesseract.txt"

  debian_binary_fetch "$apt_dir" tesseract-ocr-por "$work/models"
  debian_binary_fetch "$apt_dir" tesseract-ocr-eng "$work/models"
  cp "$work"/models/usr/share/tesseract-ocr/*/tessdata/{por,eng}.traineddata "$out/tessdata/"
  cp "$work/models/usr/share/doc/tesseract-ocr-por/copyright" "$out/licenses/tesseract-ocr-models.txt"
  echo "$key-$hash" >"$out/.done"
  echo "setup: reader built in $(($(date +%s) - started)) s"
fi
mkdir -p .cache
ln -sfn "$out" "$link"
