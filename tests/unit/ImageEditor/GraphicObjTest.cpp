#include "UI/ImageEditor/GaussianBlur.h"

#include <gtest/gtest.h>

namespace grabwire {
namespace {
TEST(GraphicObjTest, Placeholder)
{
    SUCCEED();
}
} // namespace
} // namespace grabwire
