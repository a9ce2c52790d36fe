#!/usr/bin/env bash
# The natives generator on small crafted Java APIs and tables, and on the real tree with one Java
# declaration changed: Java and the table must agree line for line, and a routine must have the C
# types of its Java declaration, or the build stops with a message that names the method.
# Prints "N passed, M failed" as its last line.
source "$(dirname "$0")/checks.sh"

JDK=/usr/lib/jvm/java-17-openjdk-amd64
GENERATOR="$SOURCE/cmake/generate_natives.py"
PREFIX=Java_KxCameraControlWrapper_KxCameraControl_

# api NAME JAVA-BODY: compiles a KxCameraControl of that body (and a Handle class) into $WORK/NAME/classes.
api() {
  local src="$WORK/$1/src/KxCameraControlWrapper"
  mkdir -p "$src"
  printf 'package KxCameraControlWrapper;\n/** Handle of the class and the type of the camera. */\npublic final class KxCameraControl {\n%s\n}\n' \
    "$2" >"$src/KxCameraControl.java"
  printf 'package KxCameraControlWrapper;\npublic final class Handle {\n}\n' >"$src/Handle.java"
  "$JDK/bin/javac" -d "$WORK/$1/classes" "$src"/*.java
}

# generate NAME TABLE-TEXT: runs the generator alone; its output and status in $WORK/NAME/out, .../rc.
generate() {
  rm -rf "$WORK/$1/generated"
  printf '%s\n' "$2" >"$WORK/$1/natives.table"
  python3 "$GENERATOR" "$WORK/$1/natives.table" "$JDK/bin/javap" "$WORK/$1/classes" "$WORK/$1/generated" \
    >"$WORK/$1/out" 2>&1
  echo $? >"$WORK/$1/rc"
}

expect_stop() {  # expect_stop NAME CASE PATTERN-OF-MESSAGE
  check "$1: the generator stops" "$([ "$(cat "$WORK/$2/rc")" -ne 0 ]; echo $?)"
  check "$1: it says why" "$(grep -q -- "$3" "$WORK/$2/out"; echo $?)"
  check "$1: it writes no exports" "$([ ! -e "$WORK/$2/generated/natives_exports.cpp" ]; echo $?)"
}

BODY='    public static native int KX_GIGE_SetEnumDevTimeout(int milliseconds);
    public static native int KX_CC_OpenDevice(Handle h);
    public static native int KX_CC_OpenDevice(Handle h, int mode, short key);
    public static native int[] KX_CC_Values(String name, byte[] data);
    public static int KX_CC_InJava(Handle h) { return 0; }'
TABLE='KX_GIGE_SetEnumDevTimeout             GigeSetEnumDevTimeout
KX_CC_OpenDevice(Handle)              OpenDevice
KX_CC_OpenDevice(Handle, int, short)  OpenDeviceInMode
KX_CC_Values                          Values  long
KX_CC_InJava                          InJava  kept'
ROUTINES='#include "natives.h"
jint kx::natives::GigeSetEnumDevTimeout(JNIEnv*, jclass, jint) { return 0; }
jint kx::natives::OpenDevice(JNIEnv*, jclass, jobject) { return 0; }
jint kx::natives::OpenDeviceInMode(JNIEnv*, jclass, jobject, jint, jshort) { return 0; }
jintArray kx::natives::Values(JNIEnv*, jclass, jstring, jbyteArray) { return nullptr; }
jint kx::natives::InJava(JNIEnv*, jclass, jobject) { return 0; }'

# compiles ROUTINES against a case's generated declarations, as the library's build would.
compile_routines() {
  printf '%s\n' "$ROUTINES" >"$WORK/$1/routines.cpp"
  g++ -std=c++17 -fsyntax-only -I"$WORK/$1/generated" -I"$JDK/include" -I"$JDK/include/linux" \
    "$WORK/$1/routines.cpp" >"$WORK/$1/cxx.out" 2>&1
}

# The table and the Java API agree: names, marks and C types come out as Java declares them.
api agree "$BODY"
generate agree "$TABLE"
check "agreeing table and API: the generator succeeds" "$(cat "$WORK/agree/rc")"
names="$WORK/agree/generated/natives.txt"
handle="LKxCameraControlWrapper_Handle_2"
check "the short name of a native that is neither overloaded nor marked" \
  "$(grep -qx "${PREFIX}KX_1GIGE_1SetEnumDevTimeout" "$names"; echo $?)"
check "the long names of an overload, from Java's descriptors" \
  "$(grep -qx "${PREFIX}KX_1CC_1OpenDevice__${handle}" "$names" &&
     grep -qx "${PREFIX}KX_1CC_1OpenDevice__${handle}IS" "$names"; echo $?)"
check "the long name of a line marked long" \
  "$(grep -qx "${PREFIX}KX_1CC_1Values__Ljava_lang_String_2_3B" "$names"; echo $?)"
check "a kept export is generated and listed as kept" \
  "$(grep -qx "${PREFIX}KX_1CC_1InJava" "$names" &&
     [ "$(cat "$WORK/agree/generated/natives_kept.txt")" = "${PREFIX}KX_1CC_1InJava" ]; echo $?)"
compile_routines agree
check "routines with Java's C types compile against the declarations" "$?"
classes=$(grep -o '"KxCameraControlWrapper/[^"]*"' "$WORK/agree/generated/java_classes.h" | tr -d '"' | sort | tr '\n' ' ')
check "the class list names exactly the compiled classes, none from prose ($classes)" \
  "$([ "$classes" = "KxCameraControlWrapper/Handle KxCameraControlWrapper/KxCameraControl " ]; echo $?)"

# Java declares short where the routine takes jint: the routine's definition no longer compiles.
api short "${BODY/SetEnumDevTimeout(int/SetEnumDevTimeout(short}"
generate short "$TABLE"
check "a changed Java type: the declaration follows Java" \
  "$(grep -q 'jint GigeSetEnumDevTimeout(JNIEnv\* env, jclass cls, jshort a0)' "$WORK/short/generated/natives.h"; echo $?)"
compile_routines short
check "a changed Java type: the routine's definition fails to compile" "$(($? == 0))"
check "a changed Java type: the compiler names the routine" \
  "$(grep -q "error: .*GigeSetEnumDevTimeout(JNIEnv\*, jclass, jint)" "$WORK/short/cxx.out"; echo $?)"

# A native without a line, and lines without a native.
generate agree "$(printf '%s\n' "$TABLE" | grep -v SetEnumDevTimeout)"
expect_stop "a native without a line" agree "native method KX_GIGE_SetEnumDevTimeout(int) of KxCameraControl has no line"
generate agree "$TABLE
KX_CC_Nothing  Nothing"
expect_stop "a line without a method" agree "natives.table:6: KxCameraControl declares no method KX_CC_Nothing"
generate agree "${TABLE/InJava  kept/InJava}"
expect_stop "a line for a Java method, not marked kept" agree "KX_CC_InJava(Handle) is not native.*'kept'"
generate agree "${TABLE/Values  long/Values  long kept}"
expect_stop "a kept mark on a native" agree "KX_CC_Values(String, byte\[\]) is native"
generate agree "${TABLE/OpenDevice(Handle, int, short)/OpenDevice(Handle, int, int)}"
expect_stop "an overload's types that Java does not declare" agree \
  "declares no KX_CC_OpenDevice(Handle, int, int); it declares KX_CC_OpenDevice(Handle), KX_CC_OpenDevice(Handle, int, short)"
generate agree "${TABLE/OpenDevice(Handle)/OpenDevice}"
expect_stop "an overloaded name without its types" agree "KX_CC_OpenDevice is overloaded"
generate agree "$TABLE
KX_CC_OpenDevice(Handle)  OpenDeviceAgain"
expect_stop "a native on two lines" agree "KX_CC_OpenDevice(Handle) is served by .*natives.table:2 already"

# The real tree: KX_GIGE_SetEnumDevTimeout declared short in the Java API stops the routine in
# src/core/forwarding.cpp from compiling against the generated declarations.
real="$WORK/real"
mkdir -p "$real/src"
cp -r "$SOURCE/java/src/main/java/." "$real/src/"
# the frame writer the Java API calls is generated, as the build does
python3 "$SOURCE/cmake/generate_frame_writer.py" "$SOURCE/src/acquisition/frame_record.def" "$real/src"
sed -i 's/KX_GIGE_SetEnumDevTimeout(int milliseconds)/KX_GIGE_SetEnumDevTimeout(short milliseconds)/' \
  "$real/src/KxCameraControlWrapper/KxCameraControl.java"
check "the real API: the Java declaration was changed" \
  "$(grep -q 'SetEnumDevTimeout(short' "$real/src/KxCameraControlWrapper/KxCameraControl.java"; echo $?)"
find "$real/src" -name '*.java' -print0 | xargs -0 "$JDK/bin/javac" -encoding UTF-8 -d "$real/classes"
python3 "$GENERATOR" "$SOURCE/src/natives.table" "$JDK/bin/javap" "$real/classes" "$real/generated" >"$real/out" 2>&1
check "the real API with a short: the table still covers it" "$?"
g++ -std=c++17 -fsyntax-only -I"$real/generated" -I"$SOURCE/src" -I"$SOURCE/jni" -I"$SOURCE/include/sdk" -I"$JDK/include" \
  -I"$JDK/include/linux" "$SOURCE/src/core/forwarding.cpp" >"$real/cxx.out" 2>&1
check "the real API with a short: forwarding.cpp fails to compile" "$(($? == 0))"
check "the real API with a short: the compiler names the routine" \
  "$(grep -q "forwarding.cpp:.*error: .*GigeSetEnumDevTimeout(JNIEnv\*, jclass, jint)" "$real/cxx.out"; echo $?)"

report
