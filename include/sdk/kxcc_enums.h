/*
 * Camera SDK: the numbered choices the SDK defines itself (grab strategy, file types, transforms,
 * transmission types, node metadata).
 *
 * Functions and records carry these as 32-bit ints; the typedef names only say which set a value
 * belongs to. The Java enums of KxCameraControlDefines mirror every value here one to one (its
 * EnumValuesTest reads this file), so a change here goes there too. Pixel formats are the
 * standard GigE Vision codes and live with the acquisition declarations, not here.
 */
#ifndef KXCC_ENUMS_H
#define KXCC_ENUMS_H

/* Which frames KX_CC_SetGrabStrategy makes the pool keep and hand out. */
typedef enum {
    KXCC_GRAB_ONE_BY_ONE = 0,         /* every frame, oldest first */
    KXCC_GRAB_LATEST_IMAGES_ONLY = 1, /* only the newest frame; older ones are dropped */
    KXCC_GRAB_LATEST_IMAGES = 2,      /* the newest frames, as many as the output queue holds */
    KXCC_GRAB_UPCOMING_IMAGE = 3      /* nothing queued: wait for the next frame to arrive */
} KX_GRAB_STRATEGY;

/* File format of the image save functions. */
typedef enum {
    KXCC_IMAGE_UNDEFINED = 0,
    KXCC_IMAGE_BMP = 1,
    KXCC_IMAGE_JPEG = 2,
    KXCC_IMAGE_PNG = 3,
    KXCC_IMAGE_TIFF = 4
} KX_SAVE_IAMGE_TYPE;

/* How a GigE camera streams: the destination address and port of the request apply where noted. */
typedef enum {
    KXCC_TRANS_UNICAST = 0,               /* to this host, on a port the SDK picks */
    KXCC_TRANS_MULTICAST = 1,             /* to the multicast group and port of the request */
    KXCC_TRANS_LIMITED_BROADCAST = 2,     /* to 255.255.255.255 */
    KXCC_TRANS_SUBNET_BROADCAST = 3,      /* to the broadcast address of the camera's subnet */
    KXCC_TRANS_CAMERA_DEFINED = 4,        /* wherever the camera is already configured to send */
    KXCC_TRANS_UNICAST_DEFINED_PORT = 5,  /* to this host, on the port of the request */
    KXCC_TRANS_UNICAST_WITHOUT_RECV = 6,  /* to the request's address; this host does not receive */
    KXCC_TRANS_MULTICAST_WITHOUT_RECV = 7 /* to the request's group; this host does not join */
} KX_GIGE_TRANSMISSION_TYPE;

/* Container of KX_CC_StartRecord. */
typedef enum { KXCC_RECORD_UNDEFINED = 0, KXCC_RECORD_AVI = 1 } KX_RECORD_FORMAT_TYPE;

/* File format of KX_CC_SavePointCloudData. */
typedef enum {
    KXCC_POINT_CLOUD_UNDEFINED = 0,
    KXCC_POINT_CLOUD_PLY = 1,
    KXCC_POINT_CLOUD_CSV = 2,
    KXCC_POINT_CLOUD_OBJ = 3
} KX_SAVE_POINT_CLOUD_FILE_TYPE;

/* Bayer gamma correction: off, one exponent, or a lookup curve supplied by the caller. */
typedef enum { KXCC_GAMMA_NONE = 0, KXCC_GAMMA_VALUE = 1, KXCC_GAMMA_USER_CURVE = 2 } KX_CC_GAMMA_TYPE;

/* Clockwise rotation. 0 is left unassigned so that a zeroed record is refused, not taken as a turn. */
typedef enum { KXCC_ROTATE_90 = 1, KXCC_ROTATE_180 = 2, KXCC_ROTATE_270 = 3 } KX_IMG_ROTATION_ANGLE;

/* Mirroring: vertical swaps top and bottom, horizontal swaps left and right. 0 unassigned as above. */
typedef enum { KXCC_FLIP_VERTICAL = 1, KXCC_FLIP_HORIZONTAL = 2 } KX_IMG_FLIP_TYPE;

/* Interface type of a GenICam node, numbered as in the GenICam standard's node interfaces. */
typedef enum {
    KXCC_XML_IVALUE = 0,
    KXCC_XML_IBASE = 1,
    KXCC_XML_IINTEGER = 2,
    KXCC_XML_IBOOLEAN = 3,
    KXCC_XML_ICOMMAND = 4,
    KXCC_XML_IFLOAT = 5,
    KXCC_XML_ISTRING = 6,
    KXCC_XML_IREGISTER = 7,
    KXCC_XML_ICATEGORY = 8,
    KXCC_XML_IENUMERATION = 9,
    KXCC_XML_IENUMENTRY = 10,
    KXCC_XML_IPORT = 11
} KX_XML_InterfaceType;

/* Access mode of a GenICam node, numbered as in the GenICam standard. */
typedef enum {
    KXCC_XML_ACCESS_NI = 0,          /* not implemented */
    KXCC_XML_ACCESS_NA = 1,          /* not available now */
    KXCC_XML_ACCESS_WO = 2,          /* write only */
    KXCC_XML_ACCESS_RO = 3,          /* read only */
    KXCC_XML_ACCESS_RW = 4,          /* read and write */
    KXCC_XML_ACCESS_UNDEFINED = 5,   /* not yet evaluated */
    KXCC_XML_ACCESS_CYCLE_DETECT = 6 /* evaluation in progress; seen only while resolving a cycle */
} KX_XML_AccessMode;

/* How a GigE camera gets its IP address. Single bits: a device record's ipCfgOption lists the modes
 * the camera offers, its ipCfgCurrent those in use (link-local stays on beside the other two, as
 * the fallback when they give no address). */
typedef enum {
    KXCC_IPCFG_PERSISTENT = 1, /* the address last forced or stored on the camera */
    KXCC_IPCFG_DHCP = 2,       /* an address leased by a DHCP server */
    KXCC_IPCFG_LLA = 4         /* a link-local address, 169.254.x.y */
} KX_GIGE_IP_CONFIG_TYPE;

#endif
