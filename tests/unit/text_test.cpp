#include <gtest/gtest.h>
#include "text/format.hpp"
TEST(Placeholder, Builds) { SUCCEED(); }
