#!/bin/sh
# Builds the image codecs that the release SDK links in (zlib, libpng, libjpeg-turbo, and libtiff
# with only JPEG and Deflate) from Debian's source packages, as position-independent static
# archives: Debian's own static archives are not position-independent on x86_64, and linked in
# the natives need no codec of the system's. Run in the release root; idempotent.
#
# usage: build_codecs.sh TARGET SOURCES PREFIX JOBS   (TARGET: x86_64 or i386)
set -eu
target=$1 sources=$2 prefix=$3 jobs=$4
case "$target" in
  i386) cc="gcc -m32" host=--host=i686-linux-gnu toolchain=-DCMAKE_TOOLCHAIN_FILE=$(dirname "$0")/i386.cmake ;;
  x86_64) cc=gcc host= toolchain= ;;
  *) echo "build_codecs.sh: unknown target $target" >&2; exit 2 ;;
esac
[ -f "$prefix/.done" ] && exit 0

# Debian's sources, with Debian's patches applied, fetched once for both targets.
mkdir -p "$sources"
cd "$sources"
for package in zlib libpng1.6 libjpeg-turbo tiff; do
  [ -f "$package.fetched" ] && continue
  apt-get source -q "$package" >"$package.log" 2>&1 || { cat "$package.log" >&2; exit 1; }
  touch "$package.fetched"
done
source_of() { find "$sources" -maxdepth 1 -type d -name "$1-[0-9]*" | sort | tail -n 1; }

work="$prefix.work"
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work"
# CMake takes CFLAGS from the environment too, beside its toolchain file's -m32.
export CFLAGS="-O2 -fPIC -fvisibility=hidden"
cp -r "$(source_of zlib)" "$work/zlib"
(cd "$work/zlib" && CC="$cc" ./configure --static --prefix="$prefix" && make -j"$jobs" libz.a && make install) \
  >"$work/zlib.log" 2>&1 || { tail -n 30 "$work/zlib.log" >&2; exit 1; }

cp -r "$(source_of libpng1.6)" "$work/png"
(cd "$work/png" && ./configure $host --prefix="$prefix" --disable-shared --enable-static --with-pic CC="$cc" \
   CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" && make -j"$jobs" && make install) \
  >"$work/png.log" 2>&1 || { tail -n 30 "$work/png.log" >&2; exit 1; }

mkdir -p "$work/jpeg"
(cd "$work/jpeg" && cmake "$(source_of libjpeg-turbo)" -G Ninja $toolchain -DCMAKE_BUILD_TYPE=Release \
   -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DENABLE_SHARED=OFF \
   -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON && ninja -j"$jobs" jpeg-static &&
   cp libjpeg.a "$prefix/lib/" && cp jconfig.h "$prefix/include/" &&
   cp "$(source_of libjpeg-turbo)/jpeglib.h" "$(source_of libjpeg-turbo)/jmorecfg.h" "$(source_of libjpeg-turbo)/jerror.h" \
     "$prefix/include/") \
  >"$work/jpeg.log" 2>&1 || { tail -n 30 "$work/jpeg.log" >&2; exit 1; }

cp -r "$(source_of tiff)" "$work/tiff"
(cd "$work/tiff" && ./configure $host --prefix="$prefix" --disable-shared --enable-static --with-pic CC="$cc" \
   --disable-cxx --disable-webp --disable-zstd --disable-lzma --disable-jbig --disable-libdeflate --disable-jpeg12 \
   --with-jpeg-include-dir="$prefix/include" --with-jpeg-lib-dir="$prefix/lib" \
   --with-zlib-include-dir="$prefix/include" --with-zlib-lib-dir="$prefix/lib" &&
   make -j"$jobs" -C port && make -j"$jobs" -C libtiff && make -C libtiff install) \
  >"$work/tiff.log" 2>&1 || { tail -n 30 "$work/tiff.log" >&2; exit 1; }

rm -rf "$work"
touch "$prefix/.done"
