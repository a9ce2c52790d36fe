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
 * <p>A figure is the median over the runs of each run's median. A ratio is the median over the runs
 * of each run's figure over the same run's baseline, measured in the same interleaved batches; its
 * spread is the range of the runs' ratios over that median.
 *
 * <p>A target named {@code NAME@PEER} is a run on another JVM of the binding beside that peer: its
 * own table, and in the CSV the rows of target {@code NAME} with the peer's baseline. With
 * {@code --markdown} the tables are printed as the README shows them instead, the peer's ratios in
 * a column of the target's own table, and each row says which peer it beats and by how much.
 */
public final class Report {
    static final String CSV_HEADER =
            "target,case,size_bytes,figure_ns,baseline,baseline_ns,ratio,heap_bytes,copies,baseline_copies,spread";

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

        String label(String unit) {
            return size == 0 ? kase : kase + " " + (unit.isEmpty() ? Table.bytes(size) : size + " " + unit);
        }

        /** The median over the runs of a measure's copies per frame; NaN where not counted. */
        double copiesOf(String measure) {
            return median(copies.getOrDefault(measure, List.of()).stream().mapToDouble(Double::doubleValue).toArray());
        }
    }

    private static final class Section {
        final String title;
        final String baselines;
        /** What the rows' size counts where it is not bytes, or empty. */
        final String unit;
        final Map<String, Row> rows = new LinkedHashMap<>();

        Section(String title, String baselines, String unit) {
            this.title = title;
            this.baselines = baselines;
            this.unit = unit;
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
        boolean markdown = false;
        List<String> notes = new ArrayList<>();
        List<String> files = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--csv") && i + 1 < args.length)
                csv = args[++i];
            else if (args[i].equals("--markdown"))
                markdown = true;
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
        if (markdown)
            r.markdown(out);
        else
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
                    target(f[1]).sections.putIfAbsent(f[2], new Section(f[3], f[4], f.length > 5 ? f[5] : ""));
                    break;
                case "R": {
                    Target t = target(f[1]);
                    int run = Integer.parseInt(f[2]);
                    t.runs.add(run);
                    Section s = t.sections.computeIfAbsent(f[3], k -> new Section(k, "", ""));
                    long size = Long.parseLong(f[5]);
                    Row row = s.rows.computeIfAbsent(f[4] + "\t" + size, k -> new Row(f[4], size));
                    row.measures.computeIfAbsent(f[6], k -> new ArrayList<>())
                            .add(new Value(run, Double.parseDouble(f[7]), Double.parseDouble(f[8]), f[9]));
                    break;
                }
                case "C": {
                    Section s = target(f[1]).sections.computeIfAbsent(f[3], k -> new Section(k, "", ""));
                    long size = Long.parseLong(f[5]);
                    Row row = s.rows.computeIfAbsent(f[4] + "\t" + size, k -> new Row(f[4], size));
                    row.copies.computeIfAbsent(f[6], k -> new ArrayList<>()).add(Double.parseDouble(f[7]));
                    break;
                }
                case "N": {
                    Section s = target(f[1]).sections.computeIfAbsent(f[3], k -> new Section(k, "", ""));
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

    /** Each run's figure over the same run's baseline. */
    private static double[] ratios(List<Value> figure, List<Value> baseline) {
        List<Double> r = new ArrayList<>();
        for (Value f : figure)
            for (Value b : baseline)
                if (f.run == b.run)
                    r.add(f.ns / b.ns);
        return r.stream().mapToDouble(Double::doubleValue).toArray();
    }

    /** The median of the runs' ratios of figure to baseline, each run with its own baseline. */
    private static double ratio(List<Value> figure, List<Value> baseline) {
        return median(ratios(figure, baseline));
    }

    /** The range of the runs' ratios over their median; NaN with fewer than two runs. */
    private static double spread(List<Value> figure, List<Value> baseline) {
        double[] v = ratios(figure, baseline);
        if (v.length < 2)
            return Double.NaN;
        return (Arrays.stream(v).max().getAsDouble() - Arrays.stream(v).min().getAsDouble()) / median(v);
    }

    /** Baselines in the order the tables show them; others after these. */
    private static final List<String> ORDER = List.of("emulator", "jna-struct", "jna-raw", "ffm", "java-build",
            "1MiB-array", "1-camera");
    /** The baselines that are what a user would write instead of the binding. */
    private static final List<String> PEERS = List.of("jna-struct", "jna-raw", "ffm");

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
    private static final String CELL = " %-26s";

    /** The target's name in the CSV: a peer's run counts as its target's. */
    private static String csvTarget(String name) {
        int at = name.indexOf('@');
        return at < 0 ? name : name.substring(0, at);
    }

    private void print(PrintStream out) {
        for (Map.Entry<String, Target> e : targets.entrySet()) {
            Target t = e.getValue();
            out.println();
            out.printf("== %s: %s, %s CPUs; %d run(s), each: %s ==%n", heading(e.getKey()),
                    t.info.getOrDefault("jvm", "?"), t.info.getOrDefault("cpus", "?"), t.runs.size(),
                    t.info.getOrDefault("plan", "?"));
            if (t.info.containsKey("jna"))
                out.println("JNA: " + t.info.get("jna"));
            if (t.info.containsKey("ffm"))
                out.println("FFM: " + t.info.get("ffm"));
            for (Section s : t.sections.values())
                print(out, s);
        }
    }

    /** A target's name as its table's heading says it. */
    private static String heading(String name) {
        int at = name.indexOf('@');
        return at < 0 ? name : name.substring(0, at) + ", the binding beside the " + name.substring(at + 1) + " peer";
    }

    private static List<String> columns(Section s) {
        List<String> columns = new ArrayList<>();
        for (Row r : s.rows.values())
            for (String b : r.baselines())
                if (!columns.contains(b))
                    columns.add(b);
        columns.sort(java.util.Comparator.comparingInt(Report::columnOrder));
        return columns;
    }

    /** A baseline's cell: its time, the ratio and the ratio's spread; or why it has none. */
    private static String cell(Row r, String baseline) {
        List<Value> b = r.measures.get(baseline);
        if (b == null)
            return "";
        if (problem(b) != null)
            return "— " + problem(b);
        double spread = spread(r.figure(), b);
        return Table.micros(medianNs(b)) + " (" + Table.sig(ratio(r.figure(), b))
                + (Double.isNaN(spread) ? "" : "; " + Table.percent(spread)) + ")";
    }

    private static void print(PrintStream out, Section s) {
        List<String> columns = columns(s);
        out.println();
        out.println(s.title);
        for (String line : wrap(s.baselines, 130))
            out.println("   " + line);
        StringBuilder head = new StringBuilder(String.format(Locale.ROOT, LABEL + " %-11s %-9s", "case", "time",
                "heap/op"));
        for (String c : columns)
            head.append(String.format(Locale.ROOT, CELL, c + " (ratio; spread)"));
        out.println(head);
        out.println("-".repeat(head.length()));
        for (Row r : s.rows.values()) {
            String problem = problem(r.figure());
            if (problem != null) {
                out.printf(Locale.ROOT, LABEL + " %s%n", r.label(s.unit), problem);
                continue;
            }
            StringBuilder line = new StringBuilder(String.format(Locale.ROOT, LABEL + " %-11s %-9s", r.label(s.unit),
                    Table.micros(medianNs(r.figure())), Table.bytes(medianHeap(r.figure()))));
            for (String c : columns)
                line.append(String.format(Locale.ROOT, CELL, cell(r, c)));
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
                        double spread = spread(r.figure(), base);
                        out.printf(Locale.ROOT, "%s,%s,%d,%.1f,%s,%.1f,%.4f,%s,%s,%s,%s%n", csvTarget(e.getKey()),
                                r.kase, r.size, ns, b, medianNs(base), ratio(r.figure(), base),
                                Double.isNaN(heap) ? "" : String.format(Locale.ROOT, "%.1f", heap),
                                copies(r.copiesOf("figure")), copies(r.copiesOf(b)),
                                Double.isNaN(spread) ? "" : String.format(Locale.ROOT, "%.4f", spread));
                    }
                }
    }

    // ---- The README's tables ----

    /**
     * One Markdown table per target, a peer's run folded into its target's table as one more
     * column (its figure on the peer's JVM); each row ends with the peers it beats and trails.
     */
    private void markdown(PrintStream out) {
        for (Map.Entry<String, Target> e : targets.entrySet()) {
            if (e.getKey().contains("@"))
                continue;
            Target t = e.getValue();
            List<Map.Entry<String, Target>> peers = new ArrayList<>();
            for (Map.Entry<String, Target> p : targets.entrySet())
                if (p.getKey().startsWith(e.getKey() + "@"))
                    peers.add(p);
            out.println();
            out.printf("**%s**: %s, %s CPUs, %d run(s) of %s.%n", e.getKey(), t.info.getOrDefault("jvm", "?"),
                    t.info.getOrDefault("cpus", "?"), t.runs.size(), t.info.getOrDefault("plan", "?"));
            for (Map.Entry<String, Target> p : peers)
                out.printf("The `%s` column: the binding and the peer on %s, %d run(s).%n",
                        p.getKey().substring(p.getKey().indexOf('@') + 1), p.getValue().info.getOrDefault("jvm", "?"),
                        p.getValue().runs.size());
            if (t.info.containsKey("jna"))
                out.println("JNA: " + t.info.get("jna") + ".");
            if (t.info.containsKey("ffm"))
                out.println("FFM: " + t.info.get("ffm") + ".");
            for (Map.Entry<String, Section> s : t.sections.entrySet())
                markdown(out, s.getKey(), s.getValue(), peers);
        }
    }

    /** The rows of a peer's run: the same section, case and size. */
    private static Row peerRow(Map.Entry<String, Target> peer, String section, Row r) {
        Section s = peer.getValue().sections.get(section);
        return s == null ? null : s.rows.get(r.kase + "\t" + r.size);
    }

    private static void markdown(PrintStream out, String id, Section s, List<Map.Entry<String, Target>> peers) {
        List<String> columns = columns(s);
        List<String> peerColumns = new ArrayList<>();
        for (Map.Entry<String, Target> p : peers)
            if (p.getValue().sections.containsKey(id))
                peerColumns.add(p.getKey().substring(p.getKey().indexOf('@') + 1));
        out.println();
        out.println("*" + s.title + "*");
        out.println();
        StringBuilder head = new StringBuilder("| case | time | heap/op |");
        StringBuilder rule = new StringBuilder("|---|--:|--:|");
        for (String c : columns) {
            head.append(' ').append(c).append(" |");
            rule.append("--:|");
        }
        for (String c : peerColumns) {
            head.append(' ').append(c).append(" |");
            rule.append("--:|");
        }
        head.append(" against the peers |");
        rule.append("---|");
        out.println(head);
        out.println(rule);
        for (Row r : s.rows.values()) {
            String problem = problem(r.figure());
            if (problem != null) {
                out.printf("| %s | %s |%n", r.label(s.unit), problem);
                continue;
            }
            StringBuilder line = new StringBuilder(String.format(Locale.ROOT, "| %s | %s | %s |", r.label(s.unit),
                    Table.micros(medianNs(r.figure())), Table.bytes(medianHeap(r.figure()))));
            Map<String, Double> against = new LinkedHashMap<>();
            for (String c : columns) {
                line.append(' ').append(ratioCell(r, c)).append(" |");
                if (PEERS.contains(c) && r.measures.containsKey(c) && problem(r.measures.get(c)) == null)
                    against.put(c, ratio(r.figure(), r.measures.get(c)));
            }
            int i = 0;
            for (Map.Entry<String, Target> p : peers) {
                if (!p.getValue().sections.containsKey(id))
                    continue;
                String name = peerColumns.get(i++);
                Row pr = peerRow(p, id, r);
                if (pr == null || problem(pr.figure()) != null) {
                    line.append(" |");
                    continue;
                }
                line.append(' ').append(ratioCell(pr, name)).append(" |");
                if (pr.measures.containsKey(name) && problem(pr.measures.get(name)) == null)
                    against.put(name, ratio(pr.figure(), pr.measures.get(name)));
            }
            line.append(' ').append(verdict(against)).append(" |");
            out.println(line);
        }
    }

    /** A ratio with its spread: 0.56 (8%). */
    private static String ratioCell(Row r, String baseline) {
        List<Value> b = r.measures.get(baseline);
        if (b == null)
            return "";
        if (problem(b) != null)
            return "—";
        double spread = spread(r.figure(), b);
        return Table.sig(ratio(r.figure(), b)) + (Double.isNaN(spread) ? "" : " (" + Table.percent(spread) + ")");
    }

    /** Ratios closer to 1 than this say the row and the peer take the same time. */
    private static final double LEVEL = 0.02;

    /** Which peers the row beats and trails, and by what factor of time. */
    private static String verdict(Map<String, Double> against) {
        if (against.isEmpty())
            return "no peer";
        List<String> beats = new ArrayList<>();
        List<String> level = new ArrayList<>();
        List<String> trails = new ArrayList<>();
        for (Map.Entry<String, Double> a : against.entrySet()) {
            double r = a.getValue();
            if (Math.abs(r - 1) < LEVEL)
                level.add(a.getKey());
            else if (r < 1)
                beats.add(String.format(Locale.ROOT, "%s by %s×", a.getKey(), Table.sig(1 / r)));
            else
                trails.add(String.format(Locale.ROOT, "%s by %s×", a.getKey(), Table.sig(r)));
        }
        StringBuilder v = new StringBuilder();
        if (!beats.isEmpty())
            v.append("beats ").append(String.join(", ", beats));
        if (!level.isEmpty())
            v.append(v.length() > 0 ? "; " : "").append("level with ").append(String.join(", ", level));
        if (!trails.isEmpty())
            v.append(v.length() > 0 ? "; " : "").append("trails ").append(String.join(", ", trails));
        return v.toString();
    }
}
