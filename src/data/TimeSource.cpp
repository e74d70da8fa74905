/*
 * Divides the millisecond clock by 1000 to give whole seconds.
 */
#include "data/TimeSource.h"

#include "framework/utils/KZUtils.h"

namespace data {

std::int64_t DeviceTimeSource::nowSeconds() {
    return framework::KZUtils::millisecond() / 1000;
}

}  // namespace data
