package KxCameraControlWrapper.camera;

import java.nio.file.Path;
import java.util.Locale;

import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IAMGE_TYPE;

/** The file formats the SDK's encoder writes, for {@link Frame#save(Path, ImageFormat, int)}. */
public enum ImageFormat {
    /** Windows bitmap. */
    BMP(KX_SAVE_IAMGE_TYPE.KX_Image_Bmp, "bmp"),
    /** JPEG, at a quality from 1 to 100. */
    JPEG(KX_SAVE_IAMGE_TYPE.KX_Image_Jpeg, "jpg", "jpeg"),
    /** PNG. */
    PNG(KX_SAVE_IAMGE_TYPE.KX_Image_Png, "png"),
    /** TIFF. */
    TIFF(KX_SAVE_IAMGE_TYPE.KX_Image_Tif, "tiff", "tif");

    final KX_SAVE_IAMGE_TYPE sdkType;
    private final String[] extensions;

    ImageFormat(KX_SAVE_IAMGE_TYPE sdkType, String... extensions) {
        this.sdkType = sdkType;
        this.extensions = extensions;
    }

    /** @return the usual file name extension, without the dot */
    public String extension() {
        return extensions[0];
    }

    /**
     * @param name a format's name or file name extension, such as {@code "jpg"} or {@code "TIFF"}
     * @return the format
     * @throws IllegalArgumentException for a name of no format
     */
    public static ImageFormat of(String name) {
        String lower = name.toLowerCase(Locale.ROOT);
        for (ImageFormat f : values())
            for (String e : f.extensions)
                if (e.equals(lower))
                    return f;
        throw new IllegalArgumentException("no image format '" + name + "' (bmp, jpg, png or tiff)");
    }

    /**
     * @param file a file whose name ends in a format's extension
     * @return the format
     * @throws IllegalArgumentException when the name has no such extension
     */
    public static ImageFormat ofFile(Path file) {
        String name = file.getFileName().toString();
        int dot = name.lastIndexOf('.');
        if (dot < 0)
            throw new IllegalArgumentException("no image format in the name " + name);
        return of(name.substring(dot + 1));
    }
}
