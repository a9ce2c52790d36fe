/*
 * Camera SDK: everything a caller of libKxCameraControl.so needs, in one include.
 */
#ifndef KXCC_H
#define KXCC_H

#include "kxcc_core.h"
#include "kxcc_enums.h"
#include "kxcc_devices.h"
#include "kxcc_callbacks.h"
#include "kxcc_acquisition.h"
#include "kxcc_features.h"
#include "kxcc_imaging.h"
#include "kxcc_transport.h"
#include "kxcc_interfaces.h"
#include "kxcc_files.h"

#endif
