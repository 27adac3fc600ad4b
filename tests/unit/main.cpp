#include <gtest/gtest.h>

#include "fakes.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  gt::test::useFixedZone();
  return RUN_ALL_TESTS();
}
