package KxBench;

import java.util.concurrent.atomic.AtomicLong;

/** What every callback of the cases keeps: the frames it took and the thread it ran on. */
abstract class CountingSink {
    final AtomicLong frames = new AtomicLong();
    volatile long threadId;
    int sink;

    void reset() {
        frames.set(0);
        threadId = 0;
    }

    /** Called once per frame, on the delivering thread, with one byte of the frame. */
    void took(byte b) {
        if (threadId == 0)
            threadId = Thread.currentThread().getId();
        sink += b;
        frames.lazySet(frames.get() + 1);  // one writer: no atomic read-modify-write needed
    }
}
