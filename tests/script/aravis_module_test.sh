#!/usr/bin/env bash
# The Aravis backend is a module of its own: the SDK of each target neither links nor loads
# libaravis, and the module alone needs it. Prints "N passed, M failed" as its last line.
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

for target in x86_64 i386; do
  lib="$SOURCE/build/$target/lib"
  [ -f "$lib/libKxCameraControl.so" ] || { echo "skipped $target: not built"; continue; }
  readelf -d "$lib/libKxCameraControl.so" | grep -q 'NEEDED.*aravis'
  check "$target: the SDK does not link libaravis" "$([ $? -ne 0 ]; echo $?)"
  ldd "$lib/libKxCameraControl.so" | grep -q -e aravis -e gobject
  check "$target: nothing the SDK loads at run time is Aravis's or GLib's" "$([ $? -ne 0 ]; echo $?)"
  readelf -d "$lib/libKxAravis.so" | grep -q 'NEEDED.*libaravis-0.8.so'
  check "$target: the module beside it needs libaravis-0.8" $?
  [ "$(nm -D --defined-only "$lib/libKxAravis.so" | awk '$2 == "T" {print $3}')" = KxArv_Module ]
  check "$target: the module exports its table's entry and nothing else" $?
done
report
