package KxBench;

import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.util.ArrayList;

import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;

/**
 * The feature natives, found by reflection so that the harness builds and runs before they exist.
 * Constant method handles compile to the same direct call a user's code makes, and the empty
 * natives of the baseline are called through handles of the same shape, so both sides pay alike.
 */
final class FeatureCalls {
    private static final String DEFINES = "KxCameraControlWrapper.KxCameraControlDefines$";

    /** Why the feature natives cannot be measured, or null when they can. */
    static final String MISSING;
    static final Class<?> INT_RECORD;
    static final Class<?> ENUM_RECORD;
    /** (Handle, String, float) int */
    static final MethodHandle SET_FLOAT;
    /** (Handle, String, Object) int, the record cast to its class */
    static final MethodHandle GET_INT;
    static final MethodHandle GET_ENUM;
    /** (Object) ArrayList: the list KX_CC_GetEnumValue appends to, cleared before each call */
    static final MethodHandle ENUM_SUPPORTED;
    static final MethodHandle EMPTY_SET;
    static final MethodHandle EMPTY_GET;

    static {
        String missing = null;
        Class<?> intRecord = null;
        Class<?> enumRecord = null;
        MethodHandle setFloat = null;
        MethodHandle getInt = null;
        MethodHandle getEnum = null;
        MethodHandle supported = null;
        MethodHandle emptySet = null;
        MethodHandle emptyGet = null;
        String step = "";
        try {
            MethodHandles.Lookup api = MethodHandles.publicLookup();
            MethodType getter = MethodType.methodType(int.class, Handle.class, String.class, Object.class);
            step = "KXCC_INTVALUE";
            intRecord = Class.forName(DEFINES + "KXCC_INTVALUE");
            step = "KXCC_ENUMVALUE";
            enumRecord = Class.forName(DEFINES + "KXCC_ENUMVALUE");
            step = "KX_CC_SetFloatValue(Handle, String, float)";
            setFloat = api.findStatic(KxCameraControl.class, "KX_CC_SetFloatValue",
                    MethodType.methodType(int.class, Handle.class, String.class, float.class));
            step = "KX_CC_GetIntValue(Handle, String, KXCC_INTVALUE)";
            getInt = api.findStatic(KxCameraControl.class, "KX_CC_GetIntValue",
                    MethodType.methodType(int.class, Handle.class, String.class, intRecord)).asType(getter);
            step = "KX_CC_GetEnumValue(Handle, String, KXCC_ENUMVALUE)";
            getEnum = api.findStatic(KxCameraControl.class, "KX_CC_GetEnumValue",
                    MethodType.methodType(int.class, Handle.class, String.class, enumRecord)).asType(getter);
            step = "KXCC_ENUMVALUE.supportValue";
            supported = api.findGetter(enumRecord, "supportValue", ArrayList.class)
                    .asType(MethodType.methodType(ArrayList.class, Object.class));
            step = "empty natives";
            MethodHandles.Lookup own = MethodHandles.lookup();
            emptySet = own.findStatic(Native.class, "emptySetFloat",
                    MethodType.methodType(int.class, Handle.class, String.class, float.class));
            emptyGet = own.findStatic(Native.class, "emptyGetValue", getter);
        } catch (ReflectiveOperationException e) {
            missing = "not available: no " + step + " in this build";
        }
        MISSING = missing;
        INT_RECORD = intRecord;
        ENUM_RECORD = enumRecord;
        SET_FLOAT = setFloat;
        GET_INT = getInt;
        GET_ENUM = getEnum;
        ENUM_SUPPORTED = supported;
        EMPTY_SET = emptySet;
        EMPTY_GET = emptyGet;
    }

    private FeatureCalls() {
    }

    static Object newRecord(Class<?> type) throws ReflectiveOperationException {
        return type.getConstructor().newInstance();
    }
}
