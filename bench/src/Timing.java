package KxBench;

import java.lang.management.ManagementFactory;
import java.util.ArrayList;
import java.util.List;

/**
 * The measuring method, the same for every case: each subject (a case's figure or one of its
 * baselines) warms up and sizes its batch, then the subjects of a case take turns batch by batch,
 * so that a drift of the machine reaches the figure and its baselines alike. A subject's figure is
 * the median of its batches.
 */
final class Timing {
    /** How long a subject warms up, how long a timed batch runs, and how many batches each subject runs. */
    static final class Plan {
        final long warmupNs;
        final long batchNs;
        final int batches;

        Plan(long warmupMs, long batchMs, int batches) {
            this.warmupNs = warmupMs * 1_000_000L;
            this.batchNs = batchMs * 1_000_000L;
            this.batches = batches;
        }

        @Override
        public String toString() {
            return String.format("warm-up %d ms, then %d batches of %d ms interleaved with the baselines",
                    warmupNs / 1_000_000, batches, batchNs / 1_000_000);
        }
    }

    /** Runs n operations on this thread and answers the nanoseconds they took. */
    interface Run {
        long ns(long n) throws Throwable;
    }

    /** Runs n operations in a Java loop; the loop sits inside, so the JIT compiles each case's loop on its own. */
    interface Batch {
        void run(long n) throws Throwable;
    }

    /** Status counting and a sink for the byte each case reads, shared by a case's loop. */
    static final class Tally {
        long failures;
        int firstStatus;
        int sink;

        void status(int st) {
            if (st != 0 && failures++ == 0)
                firstStatus = st;
        }

        /** What a native loop reported in its int[2]. */
        void add(int[] failed) {
            if (failed[0] > 0 && failures == 0)
                firstStatus = failed[1];
            failures += failed[0];
        }
    }

    /** A figure or a baseline, sampled in turns with the others of its case. */
    abstract static class Subject {
        final String name;
        final Tally tally;
        private final List<Double> ns = new ArrayList<>();
        private long heapBytes;
        private long heapOps;
        private boolean heapKnown = true;

        Subject(String name, Tally tally) {
            this.name = name;
            this.tally = tally;
        }

        abstract void warmUp(Plan p) throws Throwable;

        /** One timed batch. */
        abstract void sample(Plan p) throws Throwable;

        void record(double nsPerOp, long allocated, long ops) {
            ns.add(nsPerOp);
            if (allocated < 0)
                heapKnown = false;
            heapBytes += Math.max(allocated, 0);
            heapOps += ops;
        }

        Samples samples() {
            double[] a = ns.stream().mapToDouble(Double::doubleValue).toArray();
            double heap = heapKnown && heapOps > 0 ? (double) heapBytes / heapOps : Double.NaN;
            return new Samples(a, tally.failures, tally.firstStatus, heap);
        }
    }

    private static final com.sun.management.ThreadMXBean THREADS =
            (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();

    private Timing() {
    }

    /** Java heap bytes allocated so far by the thread with this id; -1 when unknown. */
    static long allocated(long threadId) {
        return threadId == 0 ? -1 : THREADS.getThreadAllocatedBytes(threadId);
    }

    /** Operations run on this thread; the heap they allocate on it is counted. */
    static final class Loop extends Subject {
        private final Run run;
        private long n = 1;

        /** Operations whose statuses go to {@code tally}. */
        Loop(String name, Tally tally, Run run) {
            super(name, tally);
            this.run = run;
        }

        /** A Java loop. */
        static Loop java(String name, Tally tally, Batch op) {
            return new Loop(name, tally, n -> {
                long t0 = System.nanoTime();
                op.run(n);
                return System.nanoTime() - t0;
            });
        }

        /** Grows the batch until one run fills half a batch, after the warm-up time; then scales it to a batch. */
        @Override
        void warmUp(Plan p) throws Throwable {
            n = 1;
            long t;
            long end = System.nanoTime() + p.warmupNs;
            for (;;) {
                t = run.ns(n);
                boolean full = t >= p.batchNs / 2;
                if (full && System.nanoTime() >= end)
                    break;
                if (!full)
                    n *= 2;
            }
            n = Math.max(1, (long) ((double) n * p.batchNs / Math.max(t, 1)));
            tally.failures = 0;  // warm-up calls do not count
        }

        @Override
        void sample(Plan p) throws Throwable {
            long self = Thread.currentThread().getId();
            long a0 = allocated(self);
            long t = run.ns(n);
            long a1 = allocated(self);
            record((double) t / n, a0 < 0 || a1 < 0 ? -1 : a1 - a0, n);
        }
    }

    /** Frames delivered on another thread: one grab per batch, the rate counted in a window of it. */
    interface Grab {
        void start() throws Throwable;

        long frames();

        /** Heap bytes allocated so far by the delivering thread; -1 when unknown. */
        long allocated();

        void stop() throws Throwable;
    }

    static final class Rate extends Subject {
        private final Grab grab;

        Rate(String name, Grab grab) {
            super(name, new Tally());
            this.grab = grab;
        }

        @Override
        void warmUp(Plan p) throws Throwable {
            grab.start();
            try {
                sleepNs(p.warmupNs);
            } finally {
                grab.stop();
            }
        }

        /** The window opens once frames flow, so that starting the grab stays out of it. */
        @Override
        void sample(Plan p) throws Throwable {
            grab.start();
            try {
                long until = System.nanoTime() + 1_000_000_000L;
                while (grab.frames() < 2 && System.nanoTime() < until)
                    Thread.sleep(0, 200_000);
                sleepNs(p.batchNs / 8);
                long a0 = grab.allocated();
                long f0 = grab.frames();
                long t0 = System.nanoTime();
                sleepNs(p.batchNs);
                // A window that a pause of the JVM emptied is drawn out until frames came, up to a second.
                while (grab.frames() - f0 < 2 && System.nanoTime() - t0 < 1_000_000_000L)
                    Thread.sleep(0, 200_000);
                long f1 = grab.frames();
                long t = System.nanoTime() - t0;
                long a1 = grab.allocated();
                record(f1 > f0 ? (double) t / (f1 - f0) : Double.POSITIVE_INFINITY, a0 < 0 || a1 < 0 ? -1 : a1 - a0,
                        f1 - f0);
            } finally {
                grab.stop();
            }
        }
    }

    /**
     * Warms every subject up, then runs the batches in turns, each round starting one subject
     * further on so that no subject always follows the same one. Answers the samples in order.
     */
    static Samples[] interleave(Plan p, List<? extends Subject> subjects) throws Throwable {
        for (Subject s : subjects)
            s.warmUp(p);
        int k = subjects.size();
        for (int b = 0; b < p.batches; b++)
            for (int i = 0; i < k; i++)
                subjects.get((b + i) % k).sample(p);
        Samples[] out = new Samples[k];
        for (int i = 0; i < k; i++)
            out[i] = subjects.get(i).samples();
        return out;
    }

    private static void sleepNs(long ns) throws InterruptedException {
        Thread.sleep(ns / 1_000_000, (int) (ns % 1_000_000));
    }
}
