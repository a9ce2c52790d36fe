#!/usr/bin/env python3
"""Generates the JNI exports of libKxCameraControlWrapper.so from src/natives.table.

For each line of the table it writes the exported function (its JNI name mangled here, and nowhere
else) that hands its arguments to the routine serving it, the routine's declaration, and the list of
exported names that the link test compares with tests/link/jni-exports.txt. A type the Java API
does not have, or a routine line that does not parse, stops the build with the line's number.

usage: generate_natives.py TABLE JAVA_PACKAGE_DIR OUT_DIR
"""
import os
import re
import sys

PACKAGE = "KxCameraControlWrapper"
API_CLASS = PACKAGE + "/KxCameraControl"
DEFINES = PACKAGE + "/KxCameraControlDefines"

PRIMITIVES = {  # Java type: (descriptor, C type)
    "void": ("V", "void"), "boolean": ("Z", "jboolean"), "byte": ("B", "jbyte"), "char": ("C", "jchar"),
    "short": ("S", "jshort"), "int": ("I", "jint"), "long": ("J", "jlong"), "float": ("F", "jfloat"),
    "double": ("D", "jdouble"),
}
PRIMITIVE_ARRAYS = {"boolean": "jbooleanArray", "byte": "jbyteArray", "char": "jcharArray", "short": "jshortArray",
                    "int": "jintArray", "long": "jlongArray", "float": "jfloatArray", "double": "jdoubleArray"}
JAVA_LANG = {"String", "Integer", "Float", "Boolean", "Object", "Long", "Short", "Double"}
JAVA_UTIL = {"ArrayList"}


class TableError(Exception):
    pass


class Types:
    """Resolves the simple Java names of the table against the Java API's sources."""

    def __init__(self, package_dir):
        self.package_dir = package_dir
        with open(os.path.join(package_dir, "KxCameraControlDefines.java"), encoding="utf-8") as f:
            self.nested = set(re.findall(r"\b(?:class|enum|interface)\s+(\w+)", f.read()))

    def api_classes(self):
        """The JNI names of the package's top-level classes and of the records' nested classes."""
        top = sorted(f[:-5] for f in os.listdir(self.package_dir) if f.endswith(".java"))
        nested = sorted(n for n in self.nested if n != "KxCameraControlDefines")
        return [PACKAGE + "/" + t for t in top] + [DEFINES + "$" + n for n in nested]

    def class_name(self, simple):
        if simple in JAVA_LANG:
            return "java/lang/" + simple
        if simple in JAVA_UTIL:
            return "java/util/" + simple
        if os.path.exists(os.path.join(self.package_dir, simple + ".java")):
            return PACKAGE + "/" + simple
        if simple in self.nested:
            return DEFINES + "$" + simple
        raise TableError("unknown Java type '%s'" % simple)

    def descriptor(self, java):
        if java.endswith("[]"):
            return "[" + self.descriptor(java[:-2])
        if java in PRIMITIVES:
            return PRIMITIVES[java][0]
        return "L" + self.class_name(java) + ";"

    def c_type(self, java):
        if java.endswith("[]"):
            element = java[:-2]
            return PRIMITIVE_ARRAYS.get(element, "jobjectArray")
        if java in PRIMITIVES:
            return PRIMITIVES[java][1]
        return {"String": "jstring"}.get(java, "jobject")


def escape(text):
    """JNI's escaping of a name or descriptor in a native method's symbol."""
    out = []
    for ch in text:
        if ch == "_":
            out.append("_1")
        elif ch == ";":
            out.append("_2")
        elif ch == "[":
            out.append("_3")
        elif ch == "/":
            out.append("_")
        elif ch.isascii() and ch.isalnum():
            out.append(ch)
        else:
            out.append("_0%04x" % ord(ch))
    return "".join(out)


LINE = re.compile(r"^(\w+)\s*\(([^)]*)\)\s+([\w\[\]]+)\s+(\w+)(\s+long)?\s*$")


def read_table(path, types):
    natives = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            m = LINE.match(line)
            if not m:
                raise TableError("%s:%d: expected 'Name(types) returns Routine [long]'" % (path, number))
            name, args, returns, routine, long_name = m.groups()
            arg_types = [a.strip() for a in args.split(",") if a.strip()]
            try:
                descriptors = [types.descriptor(a) for a in arg_types]
                types.descriptor(returns)
            except TableError as e:
                raise TableError("%s:%d: %s" % (path, number, e))
            natives.append({"name": name, "args": arg_types, "descriptors": descriptors, "returns": returns,
                            "routine": routine, "long": bool(long_name), "line": number})
    return natives


def symbol(native, overloaded):
    short = "Java_" + escape(API_CLASS) + "_" + escape(native["name"])
    if native["long"] or overloaded:
        return short + "__" + escape("".join(native["descriptors"]))
    return short


def generate(natives, types, out_dir):
    counts = {}
    for n in natives:
        counts[n["name"]] = counts.get(n["name"], 0) + 1
    seen_routines, seen_symbols = {}, set()
    declarations, exports, names = [], [], []
    for n in natives:
        sym = symbol(n, counts[n["name"]] > 1)
        if sym in seen_symbols:
            raise TableError("line %d: %s(%s) is listed twice" % (n["line"], n["name"], ", ".join(n["args"])))
        seen_symbols.add(sym)
        ret = types.c_type(n["returns"])
        params = ["JNIEnv* env", "jclass cls"] + ["%s a%d" % (types.c_type(a), i) for i, a in enumerate(n["args"])]
        args = ["env", "cls"] + ["a%d" % i for i in range(len(n["args"]))]
        signature = "%s %s(%s)" % (ret, n["routine"], ", ".join(params))
        previous = seen_routines.get(n["routine"])
        if previous is not None and previous != signature:
            raise TableError("line %d: routine %s serves two different signatures" % (n["line"], n["routine"]))
        if previous is None:
            declarations.append("%s;  // %s" % (signature, n["name"]))
        seen_routines[n["routine"]] = signature
        call = "kx::natives::%s(%s)" % (n["routine"], ", ".join(args))
        body = ("%s;" % call) if ret == "void" else ("return %s;" % call)
        exports.append("JNIEXPORT %s JNICALL %s(%s) { %s }" % (ret, sym, ", ".join(params), body))
        names.append(sym)

    os.makedirs(out_dir, exist_ok=True)
    header = ["// Generated from src/natives.table: the routines that serve the native methods.",
              "#pragma once", "", "#include <jni.h>", "", "namespace kx::natives {", ""]
    header += declarations + ["", "}  // namespace kx::natives", ""]
    source = ["// Generated from src/natives.table: the exported native methods of " + API_CLASS + ".",
              '#include "natives.h"', "", 'extern "C" {', ""]
    source += exports + ["", '}  // extern "C"', ""]
    write_if_changed(os.path.join(out_dir, "natives.h"), "\n".join(header))
    write_if_changed(os.path.join(out_dir, "natives_exports.cpp"), "\n".join(source))
    write_if_changed(os.path.join(out_dir, "natives.txt"), "\n".join(names) + "\n")
    classes = ["// Generated from the Java API's sources: the classes whose identifiers the library keeps.",
               "#pragma once", "", "namespace kx::ids {", "", "constexpr const char* kJavaApiClasses[] = {"]
    classes += ['    "%s",' % name for name in types.api_classes()]
    classes += ["};", "", "}  // namespace kx::ids", ""]
    write_if_changed(os.path.join(out_dir, "java_classes.h"), "\n".join(classes))


def write_if_changed(path, text):
    # An unchanged file keeps its time stamp, so a table edit rebuilds only what it changes.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    table, package_dir, out_dir = argv[1:]
    try:
        types = Types(package_dir)
        generate(read_table(table, types), types, out_dir)
    except TableError as e:
        sys.stderr.write("natives table: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
