package KxBench;

import java.util.Locale;

/** One table per target, printed row by row as the cases finish. */
final class Table {
    private static final String ROW = "%-30s %-32s %-34s %7s  %s%n";

    private Table() {
    }

    static void title(String text) {
        System.out.println();
        System.out.println(text);
        System.out.printf(Locale.ROOT, ROW, "case", "figure", "baseline (same run)", "ratio", "notes");
        System.out.println("-".repeat(150));
    }

    /** A case's heading: what runs, what it is compared with, and how the ratio reads. */
    static void section(String title, String baseline, String ratio) {
        System.out.println(title);
        System.out.println("   baseline: " + baseline + "; ratio: " + ratio);
    }

    static void row(String label, String figure, String baseline, String ratio, String notes) {
        System.out.printf(Locale.ROOT, ROW, "  " + label, figure, baseline, ratio, notes);
        System.out.flush();
    }

    /** A row that has no figure, and why. */
    static void none(String label, String why) {
        row(label, "—", "—", "—", why);
    }

    /** Three significant digits, never in exponent form. */
    static String sig(double v) {
        if (Double.isNaN(v) || Double.isInfinite(v))
            return "?";
        if (v == 0)
            return "0";
        double a = Math.abs(v);
        int decimals = a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : a >= 0.1 ? 3 : a >= 0.01 ? 4 : 5;
        return String.format(Locale.ROOT, "%." + decimals + "f", v);
    }

    static String micros(double ns) {
        return sig(ns / 1000) + " µs";
    }

    /** A difference of times, with its sign. */
    static String signedMicros(double ns) {
        return (ns < 0 ? "−" + micros(-ns) : "+" + micros(ns));
    }

    /** A time per operation: median [min–max], in µs. */
    static String time(Samples s) {
        return micros(s.median()) + " [" + sig(s.min() / 1000) + "–" + sig(s.max() / 1000) + "]";
    }

    static String perSecond(double ns) {
        double r = 1e9 / ns;
        if (r >= 1e6)
            return sig(r / 1e6) + " M";
        if (r >= 1e3)
            return sig(r / 1e3) + " k";
        return sig(r);
    }

    /** A rate: median [min–max], from the times per frame. */
    static String rate(Samples s, String unit) {
        String space = unit.startsWith("/") ? "" : " ";
        return perSecond(s.median()) + space + unit + " [" + perSecond(s.max()) + "–" + perSecond(s.min()) + "]";
    }

    /** Decimal gigabytes per second of frames of {@code bytes} at {@code ns} each. */
    static String gbps(double bytes, double ns) {
        return sig(bytes / ns) + " GB/s";
    }

    static String ratio(double ns, double baselineNs) {
        return sig(ns / baselineNs);
    }

    static String bytes(double b) {
        if (Double.isNaN(b))
            return "?";
        if (b >= 1e4)
            return sig(b / 1024) + " KiB";
        return sig(b) + " B";
    }
}
