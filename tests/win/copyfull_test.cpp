// Copies onto a nearly full drive: the write fails in the middle of the data. The test
// script maps a 64 KiB tmpfs as drive S:; without it (not root) these cases skip.
#include <gtest/gtest.h>

#include "copyfile.h"
#include "testfiles.h"

namespace {

const char kSmallDrive[] = "S:\\";

bool SmallDriveReady() {
  ULARGE_INTEGER total{};
  return GetDiskFreeSpaceExA(kSmallDrive, nullptr, &total, nullptr) &&
         total.QuadPart < 1024 * 1024;
}

class FullDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SmallDriveReady()) GTEST_SKIP() << "no small drive S: (the test script maps one as root)";
  }
};

TEST_F(FullDrive, AFailedWriteIsAFailedCopyAndLeavesNoPartialFile) {
  const std::string destination = std::string(kSmallDrive) + "BIG.BIN";
  EXPECT_EQ(0, CopyPlain(Fixture("BIG.BIN").c_str(), destination.c_str()));
  EXPECT_FALSE(Exists(destination));
  EXPECT_EQ(0, CopyExpand(Fixture("BIG.BI_").c_str(), destination.c_str()));
  EXPECT_FALSE(Exists(destination));
}

TEST_F(FullDrive, WhatFitsIsCopied) {
  const std::string destination = std::string(kSmallDrive) + "TEXT.TXT";
  EXPECT_EQ(1, CopyExpand(Fixture("TEXT.TX_").c_str(), destination.c_str()));
  EXPECT_EQ(ReadBytes(Fixture("TEXT.TXT")), ReadBytes(destination));
  DeleteFileA(destination.c_str());
}

}  // namespace
