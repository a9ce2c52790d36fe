// The Java classes, fields and methods the library looks up, named in one place: class names as
// FindClass takes them, and JNI signatures. The Java API's own names are spelled only here.
#pragma once

// Class names of the Java API, and the signature of a field or argument of that class.
#define KX_JAVA_PACKAGE "KxCameraControlWrapper/"
#define KX_JAVA_DEFINES KX_JAVA_PACKAGE "KxCameraControlDefines$"
#define KX_JAVA_NESTED(name) KX_JAVA_DEFINES name
#define KX_JAVA_SIG(className) "L" className ";"

#define KX_JAVA_HANDLE KX_JAVA_NESTED("Handle")
#define KX_JAVA_FRAME_OUT_INFO KX_JAVA_NESTED("KX_FRAME_OUT_INFO")
#define KX_JAVA_EVENT_OUT_INFO KX_JAVA_NESTED("KX_EVENT_OUT_INFO")

namespace kx::java {

// The Java API.
constexpr const char kHandle[] = KX_JAVA_HANDLE;
constexpr const char kCameraControlException[] = KX_JAVA_PACKAGE "CameraControlException";
constexpr const char kDeviceInfo[] = KX_JAVA_NESTED("KX_CC_DEVICE_INFO");
constexpr const char kFrameOutInfo[] = KX_JAVA_FRAME_OUT_INFO;
constexpr const char kFrameOutInfoSig[] = KX_JAVA_SIG(KX_JAVA_FRAME_OUT_INFO);
constexpr const char kChunkDataContent[] = KX_JAVA_NESTED("KX_CHUNK_DATA_CONTENT");
constexpr const char kEventOutInfo[] = KX_JAVA_EVENT_OUT_INFO;
constexpr const char kFeatureLoadError[] = KX_JAVA_NESTED("KX_FEATURE_LOAD_ERROR");
constexpr const char kEnumValue[] = KX_JAVA_NESTED("KXCC_ENUMVALUE");
constexpr const char kPixelType[] = KX_JAVA_NESTED("KxGvspPixelType");
constexpr const char kPixelTypeSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KxGvspPixelType"));
constexpr const char kGrabStrategy[] = KX_JAVA_NESTED("KX_GRAB_STRATEGY");
constexpr const char kXmlInterfaceType[] = KX_JAVA_NESTED("KX_XML_InterfaceType");
constexpr const char kXmlAccessMode[] = KX_JAVA_NESTED("KX_XML_AccessMode");
constexpr const char kInterfaceInfo[] = KX_JAVA_NESTED("KX_INTERFACE_INFO");
constexpr const char kGenTLIfInfo[] = KX_JAVA_NESTED("KX_GENTL_IF_INFO");
constexpr const char kGenTLDevInfo[] = KX_JAVA_NESTED("KX_GENTL_DEV_INFO");

// Image processing: the enums of the requests, and the nested objects of drawing and decoding.
constexpr const char kSaveImageType[] = KX_JAVA_NESTED("KX_SAVE_IAMGE_TYPE");
constexpr const char kRecordFormatType[] = KX_JAVA_NESTED("KX_RECORD_FORMAT_TYPE");
constexpr const char kPointCloudFileType[] = KX_JAVA_NESTED("KX_SAVE_POINT_CLOUD_FILE_TYPE");
constexpr const char kGammaType[] = KX_JAVA_NESTED("KX_CC_GAMMA_TYPE");
constexpr const char kRotationAngle[] = KX_JAVA_NESTED("KX_IMG_ROTATION_ANGLE");
constexpr const char kFlipType[] = KX_JAVA_NESTED("KX_IMG_FLIP_TYPE");
constexpr const char kColorSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KXCC_COLORF"));
constexpr const char kPointSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KXCC_POINTF"));
constexpr const char kFrameSpecInfoSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KX_CC_FRAME_SPEC_INFO"));

// Device-record parts by transport.
constexpr const char kGigEInfo[] = KX_JAVA_NESTED("KX_GIGE_DEVICE_INFO");
constexpr const char kGigEInfoSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KX_GIGE_DEVICE_INFO"));
constexpr const char kUsb3Info[] = KX_JAVA_NESTED("KX_USB3_DEVICE_INFO");
constexpr const char kUsb3InfoSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KX_USB3_DEVICE_INFO"));
constexpr const char kCamLInfo[] = KX_JAVA_NESTED("KX_CamL_DEV_INFO");
constexpr const char kCamLInfoSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KX_CamL_DEV_INFO"));
constexpr const char kCmlInfo[] = KX_JAVA_NESTED("KX_CML_DEVICE_INFO");
constexpr const char kCmlInfoSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KX_CML_DEVICE_INFO"));
constexpr const char kCxpInfo[] = KX_JAVA_NESTED("KX_CXP_DEVICE_INFO");
constexpr const char kCxpInfoSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KX_CXP_DEVICE_INFO"));
constexpr const char kXofInfo[] = KX_JAVA_NESTED("KX_XOF_DEVICE_INFO");
constexpr const char kXofInfoSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KX_XOF_DEVICE_INFO"));

// Transport records.
constexpr const char kGigeTransmissionType[] = KX_JAVA_NESTED("KX_GIGE_TRANSMISSION_TYPE");
constexpr const char kMatchInfoNetDetectSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KX_MATCH_INFO_NET_DETECT"));
constexpr const char kMatchInfoUsbDetectSig[] = KX_JAVA_SIG(KX_JAVA_NESTED("KX_MATCH_INFO_USB_DETECT"));
constexpr const char kActionCmdResult[] = KX_JAVA_NESTED("KX_ACTION_CMD_RESULT");
constexpr const char kCamlSerialPort[] = KX_JAVA_NESTED("KX_CAML_SERIAL_PORT");

// The callback methods' signatures, without and with the Handle argument.
constexpr const char* kImageCallbackSigs[2] = {
    "([B" KX_JAVA_SIG(KX_JAVA_FRAME_OUT_INFO) ")I",
    "([B" KX_JAVA_SIG(KX_JAVA_FRAME_OUT_INFO) KX_JAVA_SIG(KX_JAVA_HANDLE) ")I",
};
// The library's own writer of image-callback records, which then calls the callback.
constexpr const char kImageDelivery[] = KX_JAVA_PACKAGE "ImageDelivery";
constexpr const char* kImageDeliveryNames[2] = {"deliver", "deliverWithHandle"};
constexpr const char* kImageDeliverySigs[2] = {
    "(" KX_JAVA_SIG(KX_JAVA_PACKAGE "CameraImageCallBack") "[B" KX_JAVA_SIG(KX_JAVA_FRAME_OUT_INFO)
    "[J" KX_JAVA_SIG(KX_JAVA_NESTED("KxGvspPixelType")) ")I",
    "(" KX_JAVA_SIG(KX_JAVA_NESTED("ImageCallBack")) "[B" KX_JAVA_SIG(KX_JAVA_FRAME_OUT_INFO)
    "[J" KX_JAVA_SIG(KX_JAVA_NESTED("KxGvspPixelType")) KX_JAVA_SIG(KX_JAVA_HANDLE) ")I",
};
constexpr const char* kEventCallbackSigs[2] = {
    "(" KX_JAVA_SIG(KX_JAVA_EVENT_OUT_INFO) ")I",
    "(" KX_JAVA_SIG(KX_JAVA_EVENT_OUT_INFO) KX_JAVA_SIG(KX_JAVA_HANDLE) ")I",
};
constexpr const char* kExceptionCallbackSigs[2] = {
    "(I)I",
    "(I" KX_JAVA_SIG(KX_JAVA_HANDLE) ")I",
};

// java.lang and java.util.
constexpr const char kString[] = "java/lang/String";
constexpr const char kStringSig[] = "Ljava/lang/String;";
constexpr const char kInteger[] = "java/lang/Integer";
constexpr const char kFloat[] = "java/lang/Float";
constexpr const char kBoolean[] = "java/lang/Boolean";
constexpr const char kBooleanSig[] = "Ljava/lang/Boolean;";
constexpr const char kArrayList[] = "java/util/ArrayList";
constexpr const char kArrayListSig[] = "Ljava/util/ArrayList;";
constexpr const char kCollections[] = "java/util/Collections";
constexpr const char kAddAllSig[] = "(Ljava/util/Collection;[Ljava/lang/Object;)Z";
constexpr const char kByteArraySig[] = "[B";
constexpr const char kCharset[] = "java/nio/charset/Charset";

// Methods.
constexpr const char kInit[] = "<init>";
constexpr const char kNoArgsSig[] = "()V";
constexpr const char kAddSig[] = "(Ljava/lang/Object;)Z";
constexpr const char kIntegerInitSig[] = "(I)V";
constexpr const char kIntegerValueOfSig[] = "(I)Ljava/lang/Integer;";
constexpr const char kGetnValueSig[] = "()I";
constexpr const char kNameSig[] = "()Ljava/lang/String;";
constexpr const char kGetBytesSig[] = "(Ljava/lang/String;)[B";
constexpr const char kCharsetForNameSig[] = "(Ljava/lang/String;)Ljava/nio/charset/Charset;";
constexpr const char kNewEncoderSig[] = "()Ljava/nio/charset/CharsetEncoder;";
constexpr const char kCanEncodeSig[] = "(Ljava/lang/CharSequence;)Z";

}  // namespace kx::java
