package KxBench;

import java.util.Arrays;

/** Nanoseconds per operation of each timed batch, with what failed and what was allocated. */
final class Samples {
    final double[] ns;
    final long failures;
    final int firstStatus;
    /** Java heap bytes allocated per operation on the thread that did the work; NaN when not measured. */
    final double bytesPerOp;

    Samples(double[] ns, long failures, int firstStatus, double bytesPerOp) {
        this.ns = ns;
        this.failures = failures;
        this.firstStatus = firstStatus;
        this.bytesPerOp = bytesPerOp;
    }

    double median() {
        if (ns.length == 0)
            return Double.NaN;
        double[] s = ns.clone();
        Arrays.sort(s);
        int m = s.length / 2;
        return s.length % 2 == 1 ? s[m] : (s[m - 1] + s[m]) / 2;
    }

    /** Why the samples cannot be shown, or null when they can. */
    String problem() {
        if (failures > 0)
            return String.format("%d call(s) failed, first status 0x%08X", failures, firstStatus);
        if (ns.length == 0)
            return "not measured";
        if (Arrays.stream(ns).anyMatch(Double::isInfinite))
            return "no frame arrived in a sampling window";
        return null;
    }
}
