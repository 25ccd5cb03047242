// The window tests need the application object; they run on Qt's offscreen platform unless told
// otherwise.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "platform/application.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
