package KxBench;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * Gathers the raw results of {@link Bench} runs, of every target, into one table per target and,
 * with {@code --csv FILE}, one CSV of every figure against each of its baselines:
 * {@code java KxBench.Report [--csv FILE] [--note TEXT]... RAW_FILE...}.
 *
 * <p>A figure is the median over the runs of each run's median; its spread is the range of the
 * runs' medians over that median. A ratio is the median over the runs of each run's figure over
 * the same run's baseline, measured in the same interleaved batches.
 */
public final class Report {
    static final String CSV_HEADER =
            "target,case,size_bytes,figure_ns,baseline,baseline_ns,ratio,heap_bytes,copies,baseline_copies";

    private static final class Value {
        final int run;
        final double ns;
        final double heap;
        final String problem;

        Value(int run, double ns, double heap, String problem) {
            this.run = run;
            this.ns = ns;
            this.heap = heap;
            this.problem = problem.isEmpty() ? null : problem;
        }
    }

    /** One case at one size: its figure and baselines, each measured once per run. */
    private static final class Row {
        final String kase;
        final long size;
        final Map<String, List<Value>> measures = new LinkedHashMap<>();
        final Map<String, List<Double>> copies = new LinkedHashMap<>();  // the SDK's copies per frame, by measure
        final java.util.Set<String> notes = new java.util.LinkedHashSet<>();  // how the runs were made, if not alike

        Row(String kase, long size) {
            this.kase = kase;
            this.size = size;
        }

        List<Value> figure() {
            return measures.getOrDefault("figure", List.of());
        }

        List<String> baselines() {
            List<String> out = new ArrayList<>(measures.keySet());
            out.remove("figure");
            return out;
        }

        String label() {
            return size == 0 ? kase : kase + " " + Table.bytes(size);
        }

        /** The median over the runs of a measure's copies per frame; NaN where not counted. */
        double copiesOf(String measure) {
            return median(copies.getOrDefault(measure, List.of()).stream().mapToDouble(Double::doubleValue).toArray());
        }
    }

    private static final class Section {
        final String title;
        final String baselines;
        final Map<String, Row> rows = new LinkedHashMap<>();

        Section(String title, String baselines) {
            this.title = title;
            this.baselines = baselines;
        }
    }

    private static final class Target {
        final Map<String, String> info = new LinkedHashMap<>();
        final Map<String, Section> sections = new LinkedHashMap<>();
        final java.util.Set<Integer> runs = new java.util.TreeSet<>();
    }

    private final Map<String, Target> targets = new LinkedHashMap<>();

    public static void main(String[] args) throws IOException {
        String csv = null;
        List<String> notes = new ArrayList<>();
        List<String> files = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--csv") && i + 1 < args.length)
                csv = args[++i];
            else if (args[i].equals("--note") && i + 1 < args.length)
                notes.add(args[++i]);
            else
                files.add(args[i]);
        }
        Report r = new Report();
        for (String f : files)
            r.read(Files.readAllLines(Paths.get(f), StandardCharsets.UTF_8));
        PrintStream out = new PrintStream(System.out, true, StandardCharsets.UTF_8);
        for (String n : notes)
            out.println(n);
        r.print(out);
        if (csv != null) {
            try (PrintStream c = new PrintStream(Files.newOutputStream(Paths.get(csv)), false, StandardCharsets.UTF_8)) {
                r.csv(c);
            }
            out.println("CSV: " + csv);
        }
    }

    private Target target(String name) {
        return targets.computeIfAbsent(name, k -> new Target());
    }

    private void read(List<String> lines) {
        for (String line : lines) {
            String[] f = line.split("\t", -1);
            switch (f[0]) {
                case "#":
                    target(f[1]).info.put(f[2], f[3]);
                    break;
                case "S":
                    target(f[1]).sections.putIfAbsent(f[2], new Section(f[3], f[4]));
                    break;
                case "R": {
                    Target t = target(f[1]);
                    int run = Integer.parseInt(f[2]);
                    t.runs.add(run);
                    Section s = t.sections.computeIfAbsent(f[3], k -> new Section(k, ""));
                    long size = Long.parseLong(f[5]);
                    Row row = s.rows.computeIfAbsent(f[4] + "\t" + size, k -> new Row(f[4], size));
                    row.measures.computeIfAbsent(f[6], k -> new ArrayList<>())
                            .add(new Value(run, Double.parseDouble(f[7]), Double.parseDouble(f[8]), f[9]));
                    break;
                }
                case "C": {
                    Section s = target(f[1]).sections.computeIfAbsent(f[3], k -> new Section(k, ""));
                    long size = Long.parseLong(f[5]);
                    Row row = s.rows.computeIfAbsent(f[4] + "\t" + size, k -> new Row(f[4], size));
                    row.copies.computeIfAbsent(f[6], k -> new ArrayList<>()).add(Double.parseDouble(f[7]));
                    break;
                }
                case "N": {
                    Section s = target(f[1]).sections.computeIfAbsent(f[3], k -> new Section(k, ""));
                    long size = Long.parseLong(f[5]);
                    s.rows.computeIfAbsent(f[4] + "\t" + size, k -> new Row(f[4], size)).notes.add(f[6]);
                    break;
                }
                default:
                    break;  // a line the JVM printed, not a result
            }
        }
    }

    private static double median(double[] v) {
        double[] s = v.clone();
        Arrays.sort(s);
        int m = s.length / 2;
        return s.length == 0 ? Double.NaN : s.length % 2 == 1 ? s[m] : (s[m - 1] + s[m]) / 2;
    }

    private static String problem(List<Value> values) {
        if (values.isEmpty())
            return "not measured";
        for (Value v : values)
            if (v.problem != null)
                return v.problem;
        return null;
    }

    private static double medianNs(List<Value> values) {
        return median(values.stream().mapToDouble(v -> v.ns).toArray());
    }

    private static double medianHeap(List<Value> values) {
        double[] h = values.stream().mapToDouble(v -> v.heap).filter(d -> !Double.isNaN(d)).toArray();
        return h.length == values.size() ? median(h) : Double.NaN;
    }

    /** The range of the runs' medians over their median. */
    private static double spread(List<Value> values) {
        double[] v = values.stream().mapToDouble(x -> x.ns).toArray();
        return (Arrays.stream(v).max().orElse(0) - Arrays.stream(v).min().orElse(0)) / median(v);
    }

    /** The median of the runs' ratios of figure to baseline, each run with its own baseline. */
    private static double ratio(List<Value> figure, List<Value> baseline) {
        List<Double> r = new ArrayList<>();
        for (Value f : figure)
            for (Value b : baseline)
                if (f.run == b.run)
                    r.add(f.ns / b.ns);
        return median(r.stream().mapToDouble(Double::doubleValue).toArray());
    }

    /** The median of the runs' differences of figure and baseline. */
    private static double above(List<Value> figure, List<Value> baseline) {
        List<Double> r = new ArrayList<>();
        for (Value f : figure)
            for (Value b : baseline)
                if (f.run == b.run)
                    r.add(f.ns - b.ns);
        return median(r.stream().mapToDouble(Double::doubleValue).toArray());
    }

    /** Baselines in the order the tables show them; others after these. */
    private static final List<String> ORDER = List.of("floor", "emulator", "jna-struct", "jna-raw", "java-build",
            "1MiB-array", "1-camera");

    private static int columnOrder(String baseline) {
        int i = ORDER.indexOf(baseline);
        return i < 0 ? ORDER.size() : i;
    }

    /** The text in lines of at most {@code width} characters, broken at spaces. */
    private static List<String> wrap(String text, int width) {
        List<String> lines = new ArrayList<>();
        StringBuilder line = new StringBuilder();
        for (String word : text.split(" ")) {
            if (line.length() > 0 && line.length() + 1 + word.length() > width) {
                lines.add(line.toString());
                line.setLength(0);
            }
            if (line.length() > 0)
                line.append(' ');
            line.append(word);
        }
        if (line.length() > 0)
            lines.add(line.toString());
        return lines;
    }

    private static final String LABEL = "%-44s";
    private static final String CELL = " %-19s";

    private void print(PrintStream out) {
        for (Map.Entry<String, Target> e : targets.entrySet()) {
            Target t = e.getValue();
            out.println();
            out.printf("== %s: %s, %s CPUs; %d run(s), each: %s ==%n", e.getKey(), t.info.getOrDefault("jvm", "?"),
                    t.info.getOrDefault("cpus", "?"), t.runs.size(), t.info.getOrDefault("plan", "?"));
            if (t.info.containsKey("jna"))
                out.println("JNA: " + t.info.get("jna"));
            for (Section s : t.sections.values())
                print(out, s, t.runs.size() > 1);
        }
    }

    private static void print(PrintStream out, Section s, boolean spreads) {
        List<String> columns = new ArrayList<>();
        for (Row r : s.rows.values())
            for (String b : r.baselines())
                if (!columns.contains(b))
                    columns.add(b);
        columns.sort(java.util.Comparator.comparingInt(Report::columnOrder));
        boolean floor = columns.contains("floor");
        out.println();
        out.println(s.title);
        for (String line : wrap(s.baselines, 130))
            out.println("   " + line);
        StringBuilder head = new StringBuilder(String.format(Locale.ROOT, LABEL + " %-11s %-7s %-9s", "case",
                "time", "spread", "heap/op"));
        for (String c : columns)
            head.append(String.format(Locale.ROOT, CELL, c + " (ratio)"));
        if (floor)
            head.append("  above the floor");
        out.println(head);
        out.println("-".repeat(head.length()));
        for (Row r : s.rows.values()) {
            String problem = problem(r.figure());
            if (problem != null) {
                out.printf(Locale.ROOT, LABEL + " %s%n", r.label(), problem);
                continue;
            }
            double ns = medianNs(r.figure());
            StringBuilder line = new StringBuilder(String.format(Locale.ROOT, LABEL + " %-11s %-7s %-9s", r.label(),
                    Table.micros(ns), spreads ? Table.percent(spread(r.figure())) : "—",
                    Table.bytes(medianHeap(r.figure()))));
            for (String c : columns) {
                List<Value> b = r.measures.get(c);
                String cell;
                if (b == null)
                    cell = "";
                else if (problem(b) != null)
                    cell = "— " + problem(b);
                else
                    cell = Table.micros(medianNs(b)) + " (" + Table.sig(ratio(r.figure(), b)) + ")";
                line.append(String.format(Locale.ROOT, CELL, cell));
            }
            if (floor && r.measures.containsKey("floor") && problem(r.measures.get("floor")) == null)
                line.append("  ").append(Table.signedMicros(above(r.figure(), r.measures.get("floor"))));
            if (!r.notes.isEmpty())
                line.append("  ").append(String.join("; ", r.notes));
            if (!r.copies.isEmpty()) {
                line.append("  SDK copies/frame:");
                for (String m : r.copies.keySet())
                    line.append(String.format(Locale.ROOT, " %s %s", m, copies(r.copiesOf(m))));
            }
            out.println(line.toString().stripTrailing());
        }
    }

    /** Copies per frame to two decimals; empty where not counted. */
    private static String copies(double perFrame) {
        return Double.isNaN(perFrame) ? "" : String.format(Locale.ROOT, "%.2f", perFrame);
    }

    private void csv(PrintStream out) {
        out.println(CSV_HEADER);
        for (Map.Entry<String, Target> e : targets.entrySet())
            for (Section s : e.getValue().sections.values())
                for (Row r : s.rows.values()) {
                    if (problem(r.figure()) != null)
                        continue;
                    double ns = medianNs(r.figure());
                    double heap = medianHeap(r.figure());
                    for (String b : r.baselines()) {
                        List<Value> base = r.measures.get(b);
                        if (problem(base) != null)
                            continue;
                        out.printf(Locale.ROOT, "%s,%s,%d,%.1f,%s,%.1f,%.4f,%s,%s,%s%n", e.getKey(), r.kase, r.size, ns,
                                b, medianNs(base), ratio(r.figure(), base),
                                Double.isNaN(heap) ? "" : String.format(Locale.ROOT, "%.1f", heap),
                                copies(r.copiesOf("figure")), copies(r.copiesOf(b)));
                    }
                }
    }
}
