// The generated version header against the project's version, which the
// build passes in as NELDEC_PROJECT_VERSION.
#include <neldec/version.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Version, IsTheProjectsVersion) {
    EXPECT_EQ(neldec::version, NELDEC_PROJECT_VERSION);
    // The ABI namespace is the major version's.
    EXPECT_EQ(neldec::v2::version.substr(0, 2), "2.");
    EXPECT_EQ(std::to_string(NELDEC_VERSION_MAJOR) + '.' + std::to_string(NELDEC_VERSION_MINOR) + '.' +
                  std::to_string(NELDEC_VERSION_PATCH),
              NELDEC_PROJECT_VERSION);
}

}  // namespace
