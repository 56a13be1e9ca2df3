#include "engine/drives/FormatDriveSize.h"

#include "engine/base/NumberText.h"

namespace {

std::string TwoDecimals(double value, const char* unit) {
    return FixedTwoDecimals(value) + unit;
}

}  // namespace

std::string FormatDriveSize(uint64_t bytes) {
    const double value = static_cast<double>(bytes);
    if (value / 1073741824.0 < 1.0) {
        return TwoDecimals(value / 1048576.0, " MB");
    }
    return TwoDecimals(value / 1073741824.0, " GB");
}
