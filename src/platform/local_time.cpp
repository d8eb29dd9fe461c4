/*
 * Converts both ways through the C library, on copies, so the caller's calendar is not normalised
 * in place.
 */
#include "platform/local_time.h"

namespace qorvex::platform {

std::tm local_calendar(std::time_t moment) {
    std::tm calendar{};
    localtime_r(&moment, &calendar);
    return calendar;
}

std::time_t moment_from_local(const std::tm& calendar) {
    std::tm copy = calendar;
    copy.tm_isdst = -1;
    return std::mktime(&copy);
}

} // namespace qorvex::platform
