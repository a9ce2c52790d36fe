#!/bin/sh
# Builds Aravis from Debian 12's source package into PREFIX, for the release's Aravis module to be
# built against: the module uses Aravis calls that Debian 11's Aravis lacks. Only the module links
# it, and at run time the module takes the system's libaravis-0.8; none of it is shipped. Run in
# the release root; idempotent.
#
# usage: build_aravis.sh TARGET SOURCES PREFIX JOBS   (TARGET: x86_64 or i386)
set -eu
target=$1 sources=$2 prefix=$3 jobs=$4
[ -f "$prefix/.done" ] && exit 0
case "$target" in
  i386) export CC="gcc -m32" CXX="g++ -m32" PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig ;;
  x86_64) ;;
  *) echo "build_aravis.sh: unknown target $target" >&2; exit 2 ;;
esac
mkdir -p "$sources"
cd "$sources"
if [ ! -f aravis.fetched ]; then
  apt-get source -q aravis/bookworm >aravis.log 2>&1 || { cat aravis.log >&2; exit 1; }
  touch aravis.fetched
fi
source=$(find "$sources" -maxdepth 1 -type d -name 'aravis-[0-9]*' | sort | tail -n 1)
work="$prefix.work"
rm -rf "$prefix" "$work"
mkdir -p "$(dirname "$prefix")"
cp -r "$source" "$work"
cd "$work"
# Debian 11's meson is 0.56, which builds it as well.
sed -i "s/meson_version: '>=0.57.0'/meson_version: '>=0.56.0'/" meson.build
{ meson setup build --prefix="$prefix" --libdir=lib -Dviewer=disabled -Dgst-plugin=disabled -Dusb=enabled \
    -Dpacket-socket=disabled -Dtests=false -Dintrospection=disabled -Ddocumentation=disabled &&
  ninja -C build -j"$jobs" && ninja -C build install; } >"$work.log" 2>&1 || { tail -n 30 "$work.log" >&2; exit 1; }
cd / && rm -rf "$work"
touch "$prefix/.done"
