// Finding the scanner and making its driver, shared by OPENDS and the panel-key query.
#pragma once

#include <memory>
#include <vector>

#include "Core/IZQDriver.h"
#include "SScannerDesc.h"

// Makes a driver for one found scanner; null when out of memory.
using ZQDriverFactory = std::unique_ptr<IZQDriver> (*)(const SScannerDesc& desc);

// The factory in use: the model driver unless a test installed another (null restores it).
ZQDriverFactory GetZQDriverFactory();
void SetZQDriverFactory(ZQDriverFactory factory);

// Installs the platform's USB transport when the process has none yet (a test that set
// its own keeps it).
void EnsureUsbTransport();

// The scanners of this model on USB, in the transport's order.
std::vector<SScannerDesc> FindZQScanners();

// The first scanner's driver, or null with *noScanner telling why: true when no scanner
// was found, false when the driver could not be made.
std::unique_ptr<IZQDriver> CreateDriverForFirstScanner(bool* noScanner);
