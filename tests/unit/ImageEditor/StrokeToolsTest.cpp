#include "UI/ImageEditor/GaussianBlur.h"

#include <gtest/gtest.h>

namespace grabwire {
namespace {
TEST(StrokeToolsTest, Placeholder)
{
    SUCCEED();
}
} // namespace
} // namespace grabwire
