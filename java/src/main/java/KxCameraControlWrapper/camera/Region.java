package KxCameraControlWrapper.camera;

/** A region of interest: its offset on the sensor and its size, in pixels ({@link Camera#setRegion}). */
public final class Region {
    private final int x;
    private final int y;
    private final int width;
    private final int height;

    /**
     * @param x the horizontal offset
     * @param y the vertical offset
     * @param width the width
     * @param height the height
     */
    public Region(int x, int y, int width, int height) {
        this.x = x;
        this.y = y;
        this.width = width;
        this.height = height;
    }

    /** @return the horizontal offset */
    public int x() {
        return x;
    }

    /** @return the vertical offset */
    public int y() {
        return y;
    }

    /** @return the width */
    public int width() {
        return width;
    }

    /** @return the height */
    public int height() {
        return height;
    }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof Region))
            return false;
        Region r = (Region) o;
        return x == r.x && y == r.y && width == r.width && height == r.height;
    }

    @Override
    public int hashCode() {
        return ((x * 31 + y) * 31 + width) * 31 + height;
    }

    @Override
    public String toString() {
        return width + "x" + height + "+" + x + "+" + y;
    }
}
