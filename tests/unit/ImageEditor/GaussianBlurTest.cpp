#include "UI/ImageEditor/GaussianBlur.h"

#include <gtest/gtest.h>

namespace grabwire {
namespace {
TEST(GaussianBlur, Placeholder)
{
    SUCCEED();
}
} // namespace
} // namespace grabwire
