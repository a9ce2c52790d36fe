package KxBench;

import java.lang.management.ManagementFactory;
import java.util.function.LongSupplier;

/**
 * The measuring method, the same for every case (and mirrored by the native helper): a warm-up
 * that also sizes the batch, then a fixed number of timed batches of a fixed operation count.
 * Figures are medians of the batches, with their min and max.
 */
final class Timing {
    /** How long to warm up, how long a timed batch runs, and how many batches are timed. */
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
            return String.format("warm-up %d ms, then median of %d batches of %d ms [min–max]", warmupNs / 1_000_000,
                    batches, batchNs / 1_000_000);
        }
    }

    /** Runs an operation n times. The loop sits inside, so the JIT compiles each case's loop on its own. */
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
    }

    private static final com.sun.management.ThreadMXBean THREADS =
            (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();

    private Timing() {
    }

    /** Java heap bytes allocated so far by the thread with this id; -1 when unknown. */
    static long allocated(long threadId) {
        return threadId == 0 ? -1 : THREADS.getThreadAllocatedBytes(threadId);
    }

    private static long runTimed(Batch op, long n) throws Throwable {
        long t0 = System.nanoTime();
        op.run(n);
        return System.nanoTime() - t0;
    }

    /** Times an operation run on this thread; also counts the heap bytes it allocates per run. */
    static Samples time(Plan p, Tally tally, Batch op) throws Throwable {
        long n = 1;
        long t;
        long end = System.nanoTime() + p.warmupNs;
        for (;;) {
            t = runTimed(op, n);
            boolean full = t >= p.batchNs / 2;
            if (full && System.nanoTime() >= end)
                break;
            if (!full)
                n *= 2;
        }
        n = Math.max(1, (long) ((double) n * p.batchNs / Math.max(t, 1)));
        tally.failures = 0;  // warm-up calls do not count
        double[] ns = new double[p.batches];
        long self = Thread.currentThread().getId();
        long a0 = allocated(self);
        for (int b = 0; b < p.batches; b++)
            ns[b] = (double) runTimed(op, n) / n;
        double bytes = (double) (allocated(self) - a0) / ((double) n * p.batches);
        return new Samples(ns, tally.failures, tally.firstStatus, bytes);
    }

    /**
     * Samples the rate at which another thread counts frames: after the warm-up, windows of one
     * batch each. {@code allocated} reads the heap bytes of the counting thread (-1: unknown).
     */
    static Samples rate(Plan p, LongSupplier frames, LongSupplier allocated) throws InterruptedException {
        sleepNs(p.warmupNs);
        double[] ns = new double[p.batches];
        long a0 = allocated.getAsLong();
        long first = frames.getAsLong();
        for (int b = 0; b < p.batches; b++) {
            long f0 = frames.getAsLong();
            long t0 = System.nanoTime();
            sleepNs(p.batchNs);
            long f1 = frames.getAsLong();
            long t = System.nanoTime() - t0;
            ns[b] = f1 > f0 ? (double) t / (f1 - f0) : Double.POSITIVE_INFINITY;
        }
        long a1 = allocated.getAsLong();
        long delivered = frames.getAsLong() - first;
        double bytes = a0 >= 0 && a1 >= 0 && delivered > 0 ? (double) (a1 - a0) / delivered : Double.NaN;
        return new Samples(ns, 0, 0, bytes);
    }

    private static void sleepNs(long ns) throws InterruptedException {
        Thread.sleep(ns / 1_000_000, (int) (ns % 1_000_000));
    }
}
