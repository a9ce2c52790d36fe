package KxCameraControlWrapper.camera;

import java.util.ArrayList;
import java.util.List;

import KxCameraControlWrapper.CameraControlException;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMENTRY;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_FLOATVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_STRINGVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_BOOL_VALUE_HOLDER;
import KxCameraControlWrapper.KxCameraControlDefines.KX_XML_AccessMode;
import KxCameraControlWrapper.KxCameraControlDefines.KX_XML_InterfaceType;
import KxCameraControlWrapper.KxStatus;

/**
 * One camera feature (a node of its GenICam node map, such as {@code "ExposureTime"}), read and
 * written with the type it has. Each call asks the camera; a failure throws
 * {@link CameraException} with the camera's status.
 *
 * <pre>{@code
 * Feature exposure = camera.feature("ExposureTime");
 * exposure.setDouble(5000);
 * System.out.println(exposure.getDouble() + " in " + exposure.min() + ".." + exposure.max());
 * camera.feature("PixelFormat").setEnum("Mono8");
 * }</pre>
 */
public final class Feature {

    /** What kind of value a feature holds. */
    public enum Type {
        INTEGER, FLOAT, BOOLEAN, STRING, ENUMERATION, COMMAND, CATEGORY, REGISTER, OTHER;

        static Type of(KX_XML_InterfaceType t) {
            if (t == null)
                return OTHER;
            switch (t) {
                case KX_XML_IInteger: return INTEGER;
                case KX_XML_IFloat: return FLOAT;
                case KX_XML_IBoolean: return BOOLEAN;
                case KX_XML_IString: return STRING;
                case KX_XML_IEnumeration: return ENUMERATION;
                case KX_XML_ICommand: return COMMAND;
                case KX_XML_ICategory: return CATEGORY;
                case KX_XML_IRegister: return REGISTER;
                default: return OTHER;
            }
        }
    }

    /** Whether a feature can be read or written now; it can change with the camera's state. */
    public enum Access {
        /** Not implemented by this camera. */
        NOT_IMPLEMENTED("NI"),
        /** Implemented but not available now, such as while grabbing. */
        NOT_AVAILABLE("NA"),
        WRITE_ONLY("WO"),
        READ_ONLY("RO"),
        READ_WRITE("RW"),
        /** Not told by the camera. */
        UNDEFINED("?");

        private final String text;

        Access(String text) {
            this.text = text;
        }

        /** @return the short form: NI, NA, WO, RO, RW */
        @Override
        public String toString() {
            return text;
        }

        static Access of(KX_XML_AccessMode m) {
            if (m == null)
                return UNDEFINED;
            switch (m) {
                case KX_XML_AccessMode_NI: return NOT_IMPLEMENTED;
                case KX_XML_AccessMode_NA: return NOT_AVAILABLE;
                case KX_XML_AccessMode_WO: return WRITE_ONLY;
                case KX_XML_AccessMode_RO: return READ_ONLY;
                case KX_XML_AccessMode_RW: return READ_WRITE;
                default: return UNDEFINED;
            }
        }
    }

    /** A feature a feature file could not restore, and the camera's status for it. */
    public static final class NotRestored {
        private final String name;
        private final int status;

        NotRestored(String name, int status) {
            this.name = name;
            this.status = status;
        }

        /** @return the feature's name */
        public String name() {
            return name;
        }

        /** @return the camera's status for it */
        public int status() {
            return status;
        }

        @Override
        public String toString() {
            return name + ": " + KxCameraControlWrapper.KxStatus.describe(status);
        }
    }

    private final Camera camera;
    private final String name;
    private final String category;
    private final int depth;

    Feature(Camera camera, String name, String category, int depth) {
        this.camera = camera;
        this.name = name;
        this.category = category;
        this.depth = depth;
    }

    /** @return the feature's name */
    public String name() {
        return name;
    }

    /** @return the category that lists it in {@link Camera#features()}, or null */
    public String category() {
        return category;
    }

    /** @return its depth in the tree of {@link Camera#features()}, 0 for a root */
    public int depth() {
        return depth;
    }

    private String what(String verb) {
        return verb + " " + name + " of " + camera.serialNumber();
    }

    private void check(int status, String verb) {
        if (status == KxStatus.KXCC_E_NOT_FOUND && verb.equals("read"))
            throw new CameraException(status, what(verb), "the camera has no feature " + name);
        CameraException.check(status, what(verb));
    }

    // A failed write, with what the camera says about the values it takes, when it says it.
    private void checkWrite(int status, String verb, Object value) {
        if (status == KxStatus.KX_OK)
            return;
        String why = whyRefused(status);
        String what = value == null ? what(verb) : what(verb) + " to " + value;
        if (why == null)
            throw new CameraException(status, what);
        throw new CameraException(status, what, why);
    }

    // Null when nothing more is known than the status; asking the camera must not hide the failure.
    private String whyRefused(int status) {
        try {
            Access access = access();
            if (access == Access.NOT_IMPLEMENTED)
                return "the camera has no feature " + name;
            if (access == Access.READ_ONLY && camera.accessMode() == Camera.AccessMode.MONITOR)
                return "the camera is open as a monitor, which reads only";
            if (access == Access.NOT_AVAILABLE || access == Access.READ_ONLY)
                return name + " cannot be written now (" + access + ")"
                       + (camera.isGrabbing() ? " while the camera grabs" : "")
                       + (type() == Type.COMMAND && !camera.isGrabbing() ? ": grabbing has not started" : "");
            switch (type()) {
                case ENUMERATION:
                    return "the entries of " + name + " are " + String.join(", ", enumEntries());
                case INTEGER: {
                    KXCC_INTVALUE v = intValue();
                    return name + " takes " + v.min + " to " + v.max + " in steps of " + v.inc;
                }
                case FLOAT: {
                    KXCC_FLOATVALUE v = floatValue();
                    return name + " takes " + v.min + " to " + v.max;
                }
                default:
                    return null;
            }
        } catch (CameraException e) {
            return status == KxStatus.KXCC_E_NOT_FOUND || e.status() == KxStatus.KXCC_E_NOT_FOUND
                   ? "the camera has no feature " + name : null;
        } catch (RuntimeException e) {
            return null;  // such as a camera closed meanwhile: the write's own failure stands
        }
    }

    /** @return the feature's type, as the camera's node map says */
    public Type type() {
        try {
            return Type.of(KxCameraControl.KX_XML_GetNodeInterfaceType(camera.handle(), name));
        } catch (CameraControlException e) {
            throw new CameraException(e, what("read the type of"));
        }
    }

    /** @return whether it can be read or written now */
    public Access access() {
        try {
            return Access.of(KxCameraControl.KX_XML_GetNodeAccessMode(camera.handle(), name));
        } catch (CameraControlException e) {
            throw new CameraException(e, what("read the access to"));
        }
    }

    /** @return whether it can be read now */
    public boolean isReadable() {
        Access a = access();
        return a == Access.READ_ONLY || a == Access.READ_WRITE;
    }

    /** @return whether it can be written now */
    public boolean isWritable() {
        Access a = access();
        return a == Access.WRITE_ONLY || a == Access.READ_WRITE;
    }

    private KXCC_INTVALUE intValue() {
        KXCC_INTVALUE v = new KXCC_INTVALUE();
        check(KxCameraControl.KX_CC_GetIntValue(camera.handle(), name, v), "read");
        return v;
    }

    private KXCC_FLOATVALUE floatValue() {
        KXCC_FLOATVALUE v = new KXCC_FLOATVALUE();
        check(KxCameraControl.KX_CC_GetFloatValue(camera.handle(), name, v), "read");
        return v;
    }

    /** @return an integer feature's value */
    public long getLong() {
        return intValue().curValue;
    }

    /** @param value an integer feature's new value, within its limits and on its increment */
    public void setLong(long value) {
        checkWrite(KxCameraControl.KX_CC_SetIntValue(camera.handle(), name, value), "set", value);
    }

    /** @return a float feature's value */
    public double getDouble() {
        return floatValue().curValue;
    }

    /** @param value a float feature's new value; the camera keeps it in single precision */
    public void setDouble(double value) {
        checkWrite(KxCameraControl.KX_CC_SetFloatValue(camera.handle(), name, (float) value), "set", value);
    }

    /** @return a boolean feature's value */
    public boolean getBoolean() {
        KX_BOOL_VALUE_HOLDER v = new KX_BOOL_VALUE_HOLDER();
        check(KxCameraControl.KX_CC_GetBoolValueEx(camera.handle(), name, v), "read");
        return v.value;
    }

    /** @param value a boolean feature's new value */
    public void setBoolean(boolean value) {
        checkWrite(KxCameraControl.KX_CC_SetBoolValue(camera.handle(), name, value), "set", value);
    }

    /** @return a string feature's value */
    public String getString() {
        KXCC_STRINGVALUE v = new KXCC_STRINGVALUE();
        check(KxCameraControl.KX_CC_GetStringValue(camera.handle(), name, v), "read");
        return v.curValue;
    }

    /** @param value a string feature's new value */
    public void setString(String value) {
        checkWrite(KxCameraControl.KX_CC_SetStringValue(camera.handle(), name, value), "set", value);
    }

    /** @return the name of an enumeration feature's current entry, such as {@code "Mono8"} */
    public String getEnum() {
        KXCC_ENUMVALUE v = new KXCC_ENUMVALUE();
        check(KxCameraControl.KX_CC_GetEnumValue(camera.handle(), name, v), "read");
        return symbolOf(v.curValue);
    }

    /** @param entry the name of an enumeration feature's entry to set */
    public void setEnum(String entry) {
        checkWrite(KxCameraControl.KX_CC_SetEnumValueByString(camera.handle(), name, entry), "set", entry);
    }

    /** @return the names of the entries an enumeration feature accepts now */
    public List<String> enumEntries() {
        KXCC_ENUMVALUE v = new KXCC_ENUMVALUE();
        check(KxCameraControl.KX_CC_GetEnumValue(camera.handle(), name, v), "read");
        List<String> entries = new ArrayList<>();
        for (Integer value : v.supportValue)
            entries.add(symbolOf(value));
        return entries;
    }

    /**
     * @param entry the name of one of an enumeration feature's entries
     * @return the entry's number
     * @throws CameraException when the feature has no such entry, listing those it has
     */
    public int enumValue(String entry) {
        KXCC_ENUMVALUE v = new KXCC_ENUMVALUE();
        check(KxCameraControl.KX_CC_GetEnumValue(camera.handle(), name, v), "read");
        List<String> names = new ArrayList<>();
        for (Integer value : v.supportValue) {
            String symbol = symbolOf(value);
            if (symbol.equals(entry))
                return value;
            names.add(symbol);
        }
        throw new CameraException(KxStatus.KXCC_E_NOT_FOUND, what("find the entry " + entry + " of"),
                                  "the entries of " + name + " are " + String.join(", ", names));
    }

    private String symbolOf(int value) {
        KXCC_ENUMENTRY entry = new KXCC_ENUMENTRY(value);
        check(KxCameraControl.KX_CC_GetEnumEntrySymbolic(camera.handle(), name, entry), "name an entry of");
        return entry.Symbolic;
    }

    /**
     * Runs a command feature, such as {@code "TriggerSoftware"}, which the camera takes only while
     * it grabs, in trigger mode from software (see {@link Camera#triggerSoftware()}).
     *
     * @throws CameraException when the camera refuses it, saying why, such as that grabbing has
     *         not started
     */
    public void execute() {
        checkWrite(KxCameraControl.KX_CC_SetCommandValue(camera.handle(), name), "execute", null);
    }

    /** @return the least value of an integer or float feature */
    public Number min() {
        return type() == Type.FLOAT ? (Number) (double) floatValue().min : (Number) intValue().min;
    }

    /** @return the greatest value of an integer or float feature */
    public Number max() {
        return type() == Type.FLOAT ? (Number) (double) floatValue().max : (Number) intValue().max;
    }

    /** @return the step of an integer feature's values; null for a float feature, which has none */
    public Long increment() {
        return type() == Type.FLOAT ? null : intValue().inc;
    }

    /**
     * The value with its type: a Long, Double, Boolean or String, or the entry's name of an
     * enumeration.
     *
     * @return the value
     * @throws UnsupportedOperationException for a command, category or register
     */
    public Object get() {
        switch (type()) {
            case INTEGER: return getLong();
            case FLOAT: return getDouble();
            case BOOLEAN: return getBoolean();
            case STRING: return getString();
            case ENUMERATION: return getEnum();
            default: throw new UnsupportedOperationException(name + " is a " + type() + " and has no value");
        }
    }

    /**
     * Sets the value from text, read for the feature's type: a number, {@code true} or
     * {@code false}, a string, or an entry's name; a command runs whatever the text.
     *
     * @param text the new value
     * @throws IllegalArgumentException when the text is no value of the type
     */
    public void set(String text) {
        Type type = type();
        try {
            switch (type) {
                case INTEGER: setLong(Long.decode(text)); return;
                case FLOAT: setDouble(Double.parseDouble(text)); return;
                case BOOLEAN: setBoolean(parseBoolean(text)); return;
                case STRING: setString(text); return;
                case ENUMERATION: setEnum(text); return;
                case COMMAND: execute(); return;
                default: throw new UnsupportedOperationException(name + " is a " + type + " and has no value");
            }
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException("'" + text + "' is no " + type.name().toLowerCase() + " for " + name, e);
        }
    }

    private static boolean parseBoolean(String text) {
        if (text.equalsIgnoreCase("true") || text.equals("1"))
            return true;
        if (text.equalsIgnoreCase("false") || text.equals("0"))
            return false;
        throw new NumberFormatException(text);
    }

    @Override
    public String toString() {
        return name;
    }
}
