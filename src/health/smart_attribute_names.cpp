// SPDX-License-Identifier: Apache-2.0
#include "health/smart_attribute_names.h"

#include <algorithm>
#include <array>
#include <utility>

namespace bootlens {
namespace {

// Sorted by id. Ids whose meaning differs from maker to maker keep the most common one.
constexpr std::array<std::pair<uint8_t, const char*>, 72> kNames = {{
    {1, "Raw_Read_Error_Rate"},
    {2, "Throughput_Performance"},
    {3, "Spin_Up_Time"},
    {4, "Start_Stop_Count"},
    {5, "Reallocated_Sector_Ct"},
    {6, "Read_Channel_Margin"},
    {7, "Seek_Error_Rate"},
    {8, "Seek_Time_Performance"},
    {9, "Power_On_Hours"},
    {10, "Spin_Retry_Count"},
    {11, "Calibration_Retry_Count"},
    {12, "Power_Cycle_Count"},
    {13, "Read_Soft_Error_Rate"},
    {22, "Helium_Level"},
    {170, "Available_Reservd_Space"},
    {171, "Program_Fail_Count"},
    {172, "Erase_Fail_Count"},
    {173, "Ave_Block-Erase_Count"},
    {174, "Unexpect_Power_Loss_Ct"},
    {175, "Program_Fail_Count_Chip"},
    {176, "Erase_Fail_Count_Chip"},
    {177, "Wear_Leveling_Count"},
    {178, "Used_Rsvd_Blk_Cnt_Chip"},
    {179, "Used_Rsvd_Blk_Cnt_Tot"},
    {180, "Unused_Rsvd_Blk_Cnt_Tot"},
    {181, "Program_Fail_Cnt_Total"},
    {182, "Erase_Fail_Count_Total"},
    {183, "Runtime_Bad_Block"},
    {184, "End-to-End_Error"},
    {187, "Reported_Uncorrect"},
    {188, "Command_Timeout"},
    {189, "High_Fly_Writes"},
    {190, "Airflow_Temperature_Cel"},
    {191, "G-Sense_Error_Rate"},
    {192, "Power-Off_Retract_Count"},
    {193, "Load_Cycle_Count"},
    {194, "Temperature_Celsius"},
    {195, "Hardware_ECC_Recovered"},
    {196, "Reallocated_Event_Count"},
    {197, "Current_Pending_Sector"},
    {198, "Offline_Uncorrectable"},
    {199, "UDMA_CRC_Error_Count"},
    {200, "Multi_Zone_Error_Rate"},
    {201, "Soft_Read_Error_Rate"},
    {202, "Data_Address_Mark_Errs"},
    {203, "Run_Out_Cancel"},
    {204, "Soft_ECC_Correction"},
    {205, "Thermal_Asperity_Rate"},
    {206, "Flying_Height"},
    {207, "Spin_High_Current"},
    {208, "Spin_Buzz"},
    {209, "Offline_Seek_Performnce"},
    {220, "Disk_Shift"},
    {221, "G-Sense_Error_Rate"},
    {222, "Loaded_Hours"},
    {223, "Load_Retry_Count"},
    {224, "Load_Friction"},
    {225, "Load_Cycle_Count"},
    {226, "Load-in_Time"},
    {227, "Torq-amp_Count"},
    {228, "Power-off_Retract_Count"},
    {230, "Head_Amplitude"},
    {231, "Temperature_Celsius"},
    {232, "Available_Reservd_Space"},
    {233, "Media_Wearout_Indicator"},
    {234, "Uncorrectable_Error_Cnt"},
    {235, "Good_Block_Count"},
    {240, "Head_Flying_Hours"},
    {241, "Total_LBAs_Written"},
    {242, "Total_LBAs_Read"},
    {250, "Read_Error_Retry_Rate"},
    {254, "Free_Fall_Sensor"},
}};

// SmartAttributeName searches by halving, so an entry out of order could make known ids impossible
// to find; this stops the build instead. Having fewer rows than the declared 72 trips it too,
// because the unfilled tail would hold id 0 after 254. Two rows with the same id would pass, and
// the search would then return the first of them.
static_assert(std::is_sorted(kNames.begin(), kNames.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

}  // namespace

std::string SmartAttributeName(uint8_t id) {
  // Finds the first entry whose id is not below the wanted one. The ids have gaps, so this may be
  // a neighbour: 14 lands on 22, and 255 runs off the end.
  const auto found =
      std::lower_bound(kNames.begin(), kNames.end(), id,
                       [](const auto& entry, uint8_t key) { return entry.first < key; });
  // The end test must come first, since the end iterator may not be dereferenced. The id
  // comparison then turns a neighbour into the fallback name, so each id gets a usable string.
  if (found == kNames.end() || found->first != id)
    return "Unknown_Attribute";
  return found->second;
}

// Tells how an attribute's raw value is to be read, by id alone and apart from the name table. An
// id without a case, named or not, counts as a plain number, so a new attribute needs an entry
// here only if its raw value is hours or a temperature.
RawReading SmartRawReading(uint8_t id) {
  switch (id) {
    case 9:
    case 240:
      return RawReading::kHours;
    case 190:
    case 194:
      return RawReading::kTemperature;
    default:
      return RawReading::kCount;
  }
}

}  // namespace bootlens
