#!/usr/bin/env python3
"""Lays out the distribution folder of one target: what a user of the Java API takes away.

DIST/KxCameraControlWrapper.jar        the Java API with this target's natives under natives/<platform>/
DIST/KxCameraControlWrapper-sources.jar, -javadoc.jar
DIST/*.so                              the natives themselves, for java.library.path, and the
                                       SDK's modules (libKxAravis.so), loaded beside the SDK;
                                       in the jar and here they are stripped
DIST/*.so.debug                        their debugging information, which debuggers find through
                                       the libraries' debug links
DIST/kxcam, DIST/lib/                  the command-line tool and its launcher
DIST/maven/<group>/<artifact>/<version>/   a Maven repository: pom, jars with their checksums

usage: make_dist.py --jdk JDK --platform linux-x86_64 --classes DIR --sources DIR... --natives LIB... --out DIST
       [--modules LIB...] [--kxcam-jar JAR --picocli-jar JAR --launcher FILE] [--objcopy OBJCOPY]

A module is taken as it is, stripped by its build already (the SDK checks the module's content
against the hash of the module it was built with), with its LIB.debug when there is one.
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

GROUP = "kx.camera"
ARTIFACT = "kx-camera-control-wrapper"
VERSION = "1.0.1"
MODULE = "KxCameraControlWrapper"
JAR = "KxCameraControlWrapper"

POM = """<?xml version="1.0" encoding="UTF-8"?>
<project xmlns="http://maven.apache.org/POM/4.0.0"
         xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
         xsi:schemaLocation="http://maven.apache.org/POM/4.0.0 http://maven.apache.org/xsd/maven-4.0.0.xsd">
  <modelVersion>4.0.0</modelVersion>
  <groupId>{group}</groupId>
  <artifactId>{artifact}</artifactId>
  <version>{version}</version>
  <packaging>jar</packaging>
  <name>KxCameraControlWrapper</name>
  <description>Java binding of the KxCameraControl camera SDK, with its natives and the SDK's emulator.
    Take the artifact with the classifier of the JVM's platform: linux-x86_64 or linux-x86.</description>
</project>
"""


def run(*cmd):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stdout)
        sys.exit("failed: " + " ".join(cmd))
    return done.stdout


def checksums(path):
    data = open(path, "rb").read()
    for algo in ("sha1", "md5"):
        with open(path + "." + algo, "w") as f:
            f.write(hashlib.new(algo, data).hexdigest())


def strip(objcopy, lib, out_dir, native_dir):
    """The library without its debugging information into both folders, that information beside it."""
    name = os.path.basename(lib)
    debug = os.path.join(out_dir, name + ".debug")
    run(objcopy, "--only-keep-debug", lib, debug)
    os.chmod(debug, 0o644)
    stripped = os.path.join(out_dir, name)
    run(objcopy, "--strip-unneeded", "--add-gnu-debuglink=" + debug, lib, stripped)
    shutil.copy2(stripped, native_dir)


def jar(jdk, out, *content, manifest=None):
    cmd = [os.path.join(jdk, "bin", "jar"), "--create", "--file", out]
    if manifest:
        cmd += ["--manifest", manifest]
    run(*cmd, *content)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jdk", required=True)
    ap.add_argument("--platform", required=True)
    ap.add_argument("--classes", required=True)
    ap.add_argument("--sources", nargs="+", required=True)  # the written sources and the generated ones
    ap.add_argument("--natives", nargs="+", required=True)
    ap.add_argument("--modules", nargs="*", default=[])
    ap.add_argument("--out", required=True)
    ap.add_argument("--kxcam-jar")
    ap.add_argument("--picocli-jar")
    ap.add_argument("--launcher")
    ap.add_argument("--objcopy", default="objcopy")
    a = ap.parse_args()

    if os.path.isdir(a.out):
        shutil.rmtree(a.out)
    os.makedirs(a.out)
    with tempfile.TemporaryDirectory() as work:
        native_dir = os.path.join(work, "natives", a.platform)
        os.makedirs(native_dir)
        for lib in a.natives:
            strip(a.objcopy, lib, a.out, native_dir)
        for lib in a.modules:
            shutil.copy2(lib, native_dir)  # extracted beside the SDK, which looks for them there
            shutil.copy2(lib, a.out)
            if os.path.isfile(lib + ".debug"):
                shutil.copy2(lib + ".debug", a.out)
        manifest = os.path.join(work, "MANIFEST.MF")
        with open(manifest, "w") as f:
            f.write("Automatic-Module-Name: %s\nImplementation-Title: %s\nImplementation-Version: %s\n"
                    "Target-Platform: %s\n" % (MODULE, JAR, VERSION, a.platform))

        main_jar = os.path.join(a.out, JAR + ".jar")
        jar(a.jdk, main_jar, "-C", a.classes, ".", "-C", work, "natives", manifest=manifest)
        plain_jar = os.path.join(work, "plain.jar")
        jar(a.jdk, plain_jar, "-C", a.classes, ".", manifest=manifest)
        sources_jar = os.path.join(a.out, JAR + "-sources.jar")
        jar(a.jdk, sources_jar, *[arg for d in a.sources for arg in ("-C", d, ".")])

        doc = os.path.join(work, "javadoc")
        run(os.path.join(a.jdk, "bin", "javadoc"), "-quiet", "-Xdoclint:all,-missing", "-encoding", "UTF-8",
            "-d", doc, "-sourcepath", os.pathsep.join(a.sources), "-subpackages", MODULE, "-windowtitle", JAR, "-notimestamp")
        javadoc_jar = os.path.join(a.out, JAR + "-javadoc.jar")
        jar(a.jdk, javadoc_jar, "-C", doc, ".")

        repo = os.path.join(a.out, "maven", *GROUP.split("."), ARTIFACT, VERSION)
        os.makedirs(repo)
        base = os.path.join(repo, "%s-%s" % (ARTIFACT, VERSION))
        with open(base + ".pom", "w") as f:
            f.write(POM.format(group=GROUP, artifact=ARTIFACT, version=VERSION))
        placed = {base + ".pom": None, base + ".jar": plain_jar, base + "-" + a.platform + ".jar": main_jar,
                  base + "-sources.jar": sources_jar, base + "-javadoc.jar": javadoc_jar}
        for target, source in placed.items():
            if source:
                shutil.copy2(source, target)
            checksums(target)

    if a.kxcam_jar:
        lib = os.path.join(a.out, "lib")
        os.makedirs(lib)
        shutil.copy2(a.kxcam_jar, os.path.join(lib, "kxcam.jar"))
        shutil.copy2(a.picocli_jar, os.path.join(lib, "picocli.jar"))
        launcher = os.path.join(a.out, "kxcam")
        shutil.copy2(a.launcher, launcher)
        os.chmod(launcher, 0o755)


if __name__ == "__main__":
    main()
