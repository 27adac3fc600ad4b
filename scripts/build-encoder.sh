#!/usr/bin/env bash
# Builds the Windows encoder, gravador-tavu-ffmpeg.exe: FFmpeg with x264 and
# Opus, cross-built with mingw-w64 from Debian's source packages, which apt
# fetches and verifies. Only what the program runs is in it (see the
# component lists below).
#
# The result lives outside the clone, in
#   ${XDG_CACHE_HOME:-~/.cache}/gravador-tavu/encoder-<key>/
# where the key is made of the three source versions and a hash of this
# script, the apt helper and the encoder's resources,
# so another clone on the same machine finds it in seconds. It is then copied
# to .cache/encoder/ in the clone, where the build and the installer take it:
#   gravador-tavu-ffmpeg.exe   the encoder
#   codificador.txt          versions, source packages and configure line
#   licencas/                  the license texts of FFmpeg, x264 and Opus
#
# Usage: scripts/build-encoder.sh [--print-key]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

suite=trixie            # the suite with FFmpeg 7 (Desktop Duplication came in 6.0)
packages=(ffmpeg x264 opus)
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
host=x86_64-w64-mingw32

source scripts/debian-source.sh
cache_root=${GT_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/gravador-tavu}
# The private apt folder (scripts/debian-source.sh): source entries made from
# the machine's own, for the suite instead of the machine's release, so the
# system's lists and sources stay as they are.
apt_dir=$cache_root/apt-$suite
debian_source_apt_dir "$apt_dir" "$suite"
declare -A version
for p in "${packages[@]}"; do
  # The newest version the suite offers (its security and updates entries
  # included).
  version[$p]=$(debian_source_version "$apt_dir" "$p")
  [ -n "${version[$p]}" ] || { echo "build-encoder: $suite has no source package $p" >&2; exit 1; }
done

script_hash=$(cat "$0" scripts/debian-source.sh resources/encoder.manifest resources/encoder.rc.in encoder/*.[ch] |
  sha256sum | cut -c1-12)
key="ffmpeg_${version[ffmpeg]#*:}-x264_${version[x264]#*:}-opus_${version[opus]#*:}-$script_hash"
key=${key//[^A-Za-z0-9._+-]/_}
if [ "${1:-}" = --print-key ]; then echo "$key"; exit 0; fi
out=$cache_root/encoder-$key

publish() {
  rm -rf "$root/.cache/encoder.new"
  mkdir -p "$root/.cache"
  cp -r "$out" "$root/.cache/encoder.new"
  rm -rf "$root/.cache/encoder"
  mv "$root/.cache/encoder.new" "$root/.cache/encoder"
}

if [ -s "$out/gravador-tavu-ffmpeg.exe" ] && [ -s "$out/codificador.txt" ]; then
  { cmp -s "$out/codificador.txt" "$root/.cache/encoder/codificador.txt" &&
    cmp -s "$out/gravador-tavu-ffmpeg.exe" "$root/.cache/encoder/gravador-tavu-ffmpeg.exe"; } 2>/dev/null || publish
  exit 0
fi

echo "build-encoder: building FFmpeg ${version[ffmpeg]}, x264 ${version[x264]} and Opus ${version[opus]} (a few minutes)"
started=$(date +%s)
work=$(mktemp -d "$cache_root/work.XXXXXX")
# A failed build leaves its folder for a look (its log is build.log).
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir -p "$work/src" "$prefix"

# apt checks each file against the signed index; dpkg-source unpacks it
# with Debian's patches applied.
for p in "${packages[@]}"; do
  debian_source_fetch "$apt_dir" "$p" "$work/src/$p" ||
    { echo "build-encoder: could not fetch the source package $p" >&2; exit 1; }
done
srcdir() { echo "$work/src/$1"; }

log=$work/build.log
step() {
  echo "build-encoder: $1"
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "build-encoder: failed ($1); the build is kept in $work" >&2
    trap - EXIT
    exit 1
  fi
}

# x264: the library only, 8-bit (the program's yuv420p; 4:4:4 too, for the
# lossless copy of the lines benchmark), Windows threads (no winpthread to
# carry).
build_x264() {
  cd "$(srcdir x264)"
  ./configure --host=$host --cross-prefix=$host- --prefix="$prefix" --enable-static --disable-cli \
    --bit-depth=8 --chroma-format=all --disable-opencl --disable-avs --disable-swscale --disable-lavf \
    --disable-ffms --disable-gpac --disable-lsmash --enable-strip
  make -j"$jobs"
  make install-lib-static
}

# Opus: the library only; no stack protector or fortify, which would need
# mingw's libssp at the encoder's link (its configure adds _FORTIFY_SOURCE
# whatever it is told: it is taken out of the Makefile it writes).
build_opus() {
  cd "$(srcdir opus)"
  ./configure --host=$host --prefix="$prefix" --enable-static --disable-shared --disable-doc \
    --disable-extra-programs --disable-stack-protector --disable-hardening
  sed -i 's/-D_FORTIFY_SOURCE=[0-9]//g' Makefile
  make -j"$jobs"
  make install
}

# What the program runs, and nothing more:
# - recording: gdigrab (the desktop), ddagrab through lavfi (Desktop
#   Duplication: ddagrab, hwdownload and format per monitor, xstack to lay
#   the monitors out), dshow (the microphone, PCM), the fps and scale
#   filters, libx264 and libopus, the segment muxer writing Matroska;
# - the report's pictures: the Matroska demuxer, the H.264 decoder, scale,
#   mjpeg into image2 files or image2pipe on a pipe;
# - the cut: Matroska in and out, stream copy; a moment opened from a link:
#   Matroska in, MP4 out, stream copy;
# - what FFmpeg's own tool inserts (null, format, aformat, aresample, trim,
#   crop, setpts, the rotation filters) and the parsers the demuxer asks for;
# - for the still-screen lines that scripts/bench-encoder-lines.sh measures
#   against the program's own (whether the program should drop repeated
#   frames): pad and mpdecimate, and libx264rgb for its lossless copy.
indevs=gdigrab,dshow,lavfi
filters=ddagrab,hwdownload,format,aformat,xstack,fps,scale,null,anull,aresample,trim,atrim,crop,setpts,asetpts,transpose,hflip,vflip,color,pad,mpdecimate
decoders=h264,opus,bmp,rawvideo,wrapped_avframe,pcm_s16le,pcm_s32le,pcm_f32le,mjpeg
encoders=libx264,libx264rgb,libopus,mjpeg,rawvideo,wrapped_avframe
muxers=matroska,segment,image2,image2pipe,mp4,null,rawvideo
demuxers=matroska
parsers=h264,opus,mjpeg
protocols=file,pipe
bsfs=h264_mp4toannexb,extract_extradata

# The manifest (per-monitor DPI awareness, so Windows neither scales nor
# virtualises what the encoder sees of the screen) and the version
# information take the place of FFmpeg's own tool resources.
encoder_resources() {
  local fv v1 v2 v3
  fv=${version[ffmpeg]#*:}; fv=${fv%%-*}
  IFS=. read -r v1 v2 v3 <<<"$fv"
  cp "$root/resources/encoder.manifest" fftools/encoder.manifest
  sed -e "s/@V1@/${v1:-0}/g; s/@V2@/${v2:-0}/g; s/@V3@/${v3:-0}/g; s/@VERSION@/$fv/g" \
      -e "s/@DEBVERSION@/${version[ffmpeg]}/g; s/@X264@/${version[x264]}/g; s/@OPUS@/${version[opus]}/g" \
      "$root/resources/encoder.rc.in" >fftools/fftoolsres.rc
}

# The encoder's aligned blocks (encoder/block_cache.h): FFmpeg's av_malloc
# and av_free reach them through the C runtime's names, which these objects
# define ahead of msvcrt's import library.
memory_objects=("$prefix/lib/gt_block_cache.o" "$prefix/lib/gt_aligned_memory.o")
build_memory() {
  local flags=(-O2 -std=c11 -Wall -Wextra -Wpedantic -Wshadow -Werror)
  $host-gcc "${flags[@]}" -c "$root/encoder/block_cache.c" -o "${memory_objects[0]}"
  $host-gcc "${flags[@]}" -c "$root/encoder/aligned_memory_windows.c" -o "${memory_objects[1]}"
}

# The encoder must take no aligned block from msvcrt: one it allocated there
# and freed here (or the other way) would corrupt its memory.
check_imports() {
  local found
  found=$($host-objdump -p "$1" | awk '$3 ~ /^_aligned_/ {print $3}')
  if [ -n "$found" ]; then
    echo "build-encoder: $1 still imports $(echo $found) from the C runtime" >&2
    return 1
  fi
}

build_ffmpeg() {
  cd "$(srcdir ffmpeg)"
  encoder_resources
  PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig ./configure "${ffmpeg_configure[@]}"
  make -j"$jobs"
  check_imports ffmpeg.exe
  make install
}
ffmpeg_configure=(
  --prefix="$prefix" --target-os=mingw32 --arch=x86_64 --cross-prefix=$host- --pkg-config=pkg-config
  --pkg-config-flags=--static --extra-cflags=-I"$prefix/include" --extra-ldflags="-L$prefix/lib -static"
  --disable-everything --disable-autodetect --disable-doc --disable-debug --disable-network
  --disable-ffprobe --disable-ffplay --disable-postproc --enable-gpl --enable-libx264 --enable-libopus
  --enable-d3d11va --enable-w32threads --extra-ldexeflags="${memory_objects[*]}"
  --enable-indev=$indevs --enable-filter=$filters --enable-decoder=$decoders --enable-encoder=$encoders
  --enable-muxer=$muxers --enable-demuxer=$demuxers --enable-parser=$parsers --enable-protocol=$protocols
  --enable-bsf=$bsfs
)

step "x264" build_x264
mkdir -p "$prefix/lib"
step "the aligned blocks" build_memory
step "Opus" build_opus
step "FFmpeg" build_ffmpeg

stage=$work/out
mkdir -p "$stage/licencas"
cp "$(srcdir ffmpeg)/ffmpeg.exe" "$stage/gravador-tavu-ffmpeg.exe"
$host-strip "$stage/gravador-tavu-ffmpeg.exe"
# The license texts, each with its source package's copyright file, named
# by package and version.
for p in "${packages[@]}"; do
  d=$(srcdir "$p")
  v=${version[$p]#*:}
  case $p in
    ffmpeg) lic=("$d/COPYING.GPLv2" "$d/LICENSE.md") ;;
    x264) lic=("$d/COPYING") ;;
    opus) lic=("$d/COPYING") ;;
  esac
  {
    echo "$p $v (pacote-fonte do Debian, suíte $suite)"
    echo
    for f in "${lic[@]}"; do cat "$f"; echo; done
    echo "----- debian/copyright -----"
    cat "$d/debian/copyright"
  } >"$stage/licencas/$p-$v.txt"
done
{
  echo "Codificador do Gravador Tavu (gravador-tavu-ffmpeg.exe)"
  echo "FFmpeg $(fv=${version[ffmpeg]#*:}; echo "${fv%%-*}"), com x264 e Opus, compilado dos pacotes-fonte do Debian ($suite):"
  for p in "${packages[@]}"; do echo "  $p ${version[$p]}"; done
  echo "As licenças estão na pasta licencas, ao lado deste arquivo. O FFmpeg vai com a GPL"
  echo "(versão 2 ou posterior), pois inclui o x264 (GPL 2 ou posterior); o Opus é BSD."
  echo "Os fontes: apt-get source ffmpeg=${version[ffmpeg]} x264=${version[x264]} opus=${version[opus]}"
  echo "(suíte $suite do Debian). Ligados a ele vão os blocos de memória alinhados do Gravador"
  echo "Tavu, que guardam as páginas dos blocos grandes para o quadro seguinte; o código deles"
  echo "está no fim deste arquivo e vai com o codificador nos termos da GPL (versão 2 ou posterior)."
  echo
  echo "compilador: $($host-gcc --version | head -n 1); nasm $(nasm -v | awk '{print $3}')"
  echo "receita: scripts/build-encoder.sh ($script_hash)"
  echo "configure do FFmpeg: ${ffmpeg_configure[*]//$prefix/PREFIX}"
  for f in encoder/block_cache.h encoder/block_cache.c encoder/aligned_memory_windows.c; do
    echo
    echo "----- $f -----"
    cat "$root/$f"
  done
} >"$stage/codificador.txt"

rm -rf "$out"
mv "$stage" "$out"
publish
echo "build-encoder: done in $(( $(date +%s) - started )) s: $out"
