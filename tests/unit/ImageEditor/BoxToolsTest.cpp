#include "UI/ImageEditor/GaussianBlur.h"

#include <gtest/gtest.h>

namespace grabwire {
namespace {
TEST(BoxToolsTest, Placeholder)
{
    SUCCEED();
}
} // namespace
} // namespace grabwire
