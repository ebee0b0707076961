// Everything KdFoundation offers, for code that uses most of it.
#pragma once

#include "Foundation/Bundle.h"
#include "Foundation/BundleImage.h"
#include "Foundation/Clock.h"
#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "Foundation/StringsFile.h"
#include "Foundation/Timer.h"
#include "Foundation/UserDefaults.h"
