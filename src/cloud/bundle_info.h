#pragma once
// What the application says about itself: its short version string (our
// counterpart of "CFBundleShortVersionString"). The form is
// "<major>.<minor>.<YYMMDD>": characters 5 to 10 hold the build's date as two
// digits each of year, month and day, which the update policy reads.
// A release bumps the date part. Pure; any thread.

#include <string>

namespace norvale::cloud {

std::string bundleShortVersionString();

}  // namespace norvale::cloud
