package KxBench;

import java.util.Locale;

/** How figures are written in the tables. */
final class Table {
    private Table() {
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

    /** A whole number as it is, anything else in three significant digits. */
    private static String number(double v) {
        return v == Math.rint(v) && Math.abs(v) < 1e15 ? Long.toString((long) v) : sig(v);
    }

    static String micros(double ns) {
        return sig(ns / 1000) + " µs";
    }

    /** A difference of times, with its sign. */
    static String signedMicros(double ns) {
        return (ns < 0 ? "−" + micros(-ns) : "+" + micros(ns));
    }

    static String percent(double fraction) {
        return Double.isNaN(fraction) ? "?" : String.format(Locale.ROOT, "%.0f%%", 100 * fraction);
    }

    /** Bytes in binary units: 64 B, 4 KiB, 4.78 MiB. */
    static String bytes(double b) {
        if (Double.isNaN(b))
            return "?";
        if (b >= 1 << 20)
            return number(b / (1 << 20)) + " MiB";
        if (b >= 1 << 10 && (b >= 1e4 || b == Math.rint(b / 1024) * 1024))
            return number(b / 1024) + " KiB";
        return number(Math.rint(b)) + " B";
    }
}
