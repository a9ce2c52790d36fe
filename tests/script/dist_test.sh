#!/usr/bin/env bash
# The distribution folders as a user gets them: copied away from the build tree, a program compiled
# against the jar alone runs on the JVM of its target with an empty cache; the jar and the Maven
# repository hold what they should and nothing of the tests.
# Prints "N passed, M failed" as its last line.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
passed=0
failed=0

check() {  # check NAME CONDITION-EXIT-STATUS
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); echo "ok      $1"; else failed=$((failed + 1)); echo "FAILED  $1"; fi
}

cat >"$WORK/App.java" <<'EOF'
import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.camera.Camera;
import KxCameraControlWrapper.loader.NativeLoader;

public class App {
    public static void main(String[] args) {
        System.out.println(Camera.list().size() + " cameras");
        System.out.println(NativeLoader.load().source());
        try (Camera camera = Camera.open("GE0001")) {
            System.out.println(camera.grab(java.time.Duration.ofSeconds(1)).width());
        }
        System.out.println(KxStatus.describe(0x80000108));
    }
}
EOF

for target in ${KX_TARGETS:-x86_64 i386}; do  # those this run built; another's folder may be stale
  dist="$ROOT/build/dist/$target"
  [ -d "$dist" ] || { echo "skipped $target: no $dist"; continue; }
  case "$target" in
    i386) jdk=/usr/lib/jvm/java-17-openjdk-i386; other_jdk=/usr/lib/jvm/java-17-openjdk-amd64; platform=linux-x86 ;;
    *) jdk=/usr/lib/jvm/java-17-openjdk-amd64; other_jdk=/usr/lib/jvm/java-17-openjdk-i386; platform=linux-x86_64 ;;
  esac
  away="$WORK/$target"
  cp -r "$dist" "$away"
  jar="$away/KxCameraControlWrapper.jar"

  mkdir -p "$away/app"
  "$jdk/bin/javac" -d "$away/app" -cp "$jar" "$WORK/App.java" >"$away/javac.out" 2>&1
  check "$target: a program compiles against the jar alone" $?
  (cd "$away/app" && "$jdk/bin/java" -Dkx.cache.dir="$away/cache" -cp "$jar:." App) >"$away/run.out" 2>&1
  check "$target: it runs with the jar's natives" $?
  expected=$(printf '6 cameras\njar\n640\nKXCC_E_NOT_CONNECTED (0x80000108): the device is gone')
  check "$target: it lists, opens and grabs" "$([ "$(cat "$away/run.out")" = "$expected" ]; echo $?)"
  ls "$away/cache/$platform-"*/libKxCameraControlWrapper.so >/dev/null 2>&1
  check "$target: the natives went into the cache given" $?
  ls "$away/cache/$platform-"*/libKxAravis.so >/dev/null 2>&1
  check "$target: the Aravis module went beside them, where the SDK looks for it" $?

  "$jdk/bin/jar" tf "$jar" >"$away/content"
  check "$target: the jar holds the three natives of $platform and the Aravis module" \
    "$([ "$(grep -c "^natives/$platform/lib.*\.so$" "$away/content")" -eq 4 ]; echo $?)"
  check "$target: the jar holds nothing of the tests" "$(! grep -q -i -E 'test|bench|gtest' "$away/content"; echo $?)"
  # Stripped, each with its debugging information beside it in the folder, named by its debug link.
  mkdir -p "$away/jar" && (cd "$away/jar" && "$jdk/bin/jar" xf "$jar" natives)
  for lib in "$away/jar/natives/$platform/"*.so; do
    name=$(basename "$lib")
    ! objdump -h "$lib" | grep -q -E ' \.debug_(info|line) ' && cmp -s "$lib" "$away/$name" &&
      [ "$(readelf -p .gnu_debuglink "$lib" | grep -o "$name\.debug")" = "$name.debug" ] &&
      objdump -h "$away/$name.debug" | grep -q ' \.debug_info '
    check "$target: $name in the jar is stripped, its debugging information in $name.debug" $?
  done
  # Read whole before matching: grep -q stops reading at its match, and under pipefail the
  # writer's broken pipe would fail the check.
  manifest=$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("META-INF/MANIFEST.MF").decode())' "$jar")
  grep -q '^Automatic-Module-Name: KxCameraControlWrapper' <<<"$manifest"
  check "$target: the manifest names the module" $?

  repo="$away/maven/kx/camera/kx-camera-control-wrapper/1.0.1"
  for f in kx-camera-control-wrapper-1.0.1.pom kx-camera-control-wrapper-1.0.1-$platform.jar \
           kx-camera-control-wrapper-1.0.1-sources.jar kx-camera-control-wrapper-1.0.1-javadoc.jar; do
    [ -f "$repo/$f" ] && [ "$(sha1sum <"$repo/$f" | cut -d' ' -f1)" = "$(cat "$repo/$f.sha1")" ]
    check "$target: the Maven repository has $f with its checksum" $?
  done
  sources=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' \
            "$repo/kx-camera-control-wrapper-1.0.1-sources.jar")
  grep -qx 'KxCameraControlWrapper/ImageDelivery.java' <<<"$sources" &&
    grep -qx 'KxCameraControlWrapper/KxCameraControl.java' <<<"$sources"
  check "$target: the sources jar has the written and the generated sources" $?
  cmp -s "$jar" "$repo/kx-camera-control-wrapper-1.0.1-$platform.jar"
  check "$target: the Maven artifact is the jar" $?

  JAVA_HOME="$jdk" "$away/kxcam" get GE0001 Width >"$away/kxcam.out" 2>&1
  check "$target: kxcam runs from the copied folder" "$([ "$(cat "$away/kxcam.out")" = 640 ]; echo $?)"
  # Given a JVM of the other word size, kxcam takes one of its own from /usr/lib/jvm.
  JAVA_HOME="$other_jdk" "$away/kxcam" get GE0001 Width >"$away/kxcam-other.out" 2>&1
  check "$target: kxcam finds a JVM of its word size when JAVA_HOME is of the other" \
    "$([ "$(cat "$away/kxcam-other.out")" = 640 ]; echo $?)"
done

echo "$passed passed, $failed failed"
