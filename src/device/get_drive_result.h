// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "device/drive_result.h"

namespace bootlens {

// Gathers what the S.M.A.R.T. report shows of drive `drive_number` of the active catalogue
// into `result`, which it resets first. Asks for the storage descriptor, then goes the ATA
// way (S.M.A.R.T. enable and identify) for ATA and ATAPI buses, and the SCSI way (geometry,
// and INQUIRY where texts are missing or the bus is USB) for every other bus.
//
// Returns false when the drive cannot be opened, true otherwise; the first failure after
// the open ends the retrieval, and result.ErrorText says which (empty when all went well).
bool GetDriveResult(int32_t drive_number, TDriveResult& result);

}  // namespace bootlens
