/*
 * Checks the property layer over the registry below a cleaned root. The option variables are reset
 * to defaults before and after each test, so no test sees another's values. A null section writes
 * to the properties key itself and a named section to its subkey. Getters fall back to the default
 * they are given. Loading keeps a variable's current value when nothing is stored, and saving
 * writes every option except JunctionPoint.
 */
#include <gtest/gtest.h>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/registry.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/SettingsExpectations.h"

using testsupport::ReadRawValue;

namespace {

class PropsTest : public testsupport::CleanRegistryTest {
 protected:
  void SetUp() override {
    CleanRegistryTest::SetUp();
    ResetPropertiesToDefaults();
  }
  void TearDown() override {
    ResetPropertiesToDefaults();
    CleanRegistryTest::TearDown();
  }
};

// The raw reads confirm where each setter wrote: "A" directly under the properties key, "Paused"
// under the Clipper subkey.
TEST_F(PropsTest, PropertyRoutinesWriteToPropertiesOrItsSubkey) {
  SetPropInt(nullptr, "A", 7);
  SetPropBool("Clipper", "Paused", true);
  SetPropFloat(nullptr, "F", 2.25f);
  SetPropString("Engine", "CLCommandData", "x y");

  EXPECT_EQ(RegReadIntDef(HKEY_LOCAL_MACHINE, QLPropertiesKey, "A", 0), 7);
  EXPECT_TRUE(RegReadBoolDef(HKEY_LOCAL_MACHINE, QLClipperKey, "Paused", false));
  EXPECT_EQ(GetPropInt(nullptr, "A", 0), 7);
  EXPECT_TRUE(GetPropBool("Clipper", "Paused", false));
  EXPECT_FLOAT_EQ(GetPropFloat(nullptr, "F", 0), 2.25f);
  EXPECT_EQ(GetPropString("Engine", "CLCommandData", ""), "x y");
}

TEST_F(PropsTest, MissingValuesGiveTheDefault) {
  EXPECT_EQ(GetPropInt(nullptr, "Nope", 12), 12);
  EXPECT_FALSE(GetPropBool("Clipper", "Nope", false));
  EXPECT_FLOAT_EQ(GetPropFloat(nullptr, "Nope", 1.1f), 1.1f);
  EXPECT_EQ(GetPropString("Engine", "Nope", "dflt"), "dflt");
}

// Once the whole key is gone, Load finds nothing and the variables keep the defaults set in SetUp.
// Save then writes them all back.
TEST_F(PropsTest, DeletedPropertiesKeyIsRecreatedWithEveryDefault) {
  SetPropInt(nullptr, "ClipperActivationDelay", 400);
  ASSERT_TRUE(RegDeleteKeyTree(HKEY_LOCAL_MACHINE, QLPropertiesKey));

  LoadProperties(false);
  SaveProperties();
  testsupport::ExpectDefaultOptionsInRegistry();
}

TEST_F(PropsTest, LoadUsesStoredValuesAndCurrentVariablesAsDefaults) {
  SetPropInt(nullptr, "ClipperActivationDelay", 450);
  SetPropBool(nullptr, "ListenForCtrl", false);
  SetPropFloat(nullptr, "QVTimeMultiplier", 1.5f);
  SetPropString("Engine", "JunctionPoint", "MyComputer");
  QuickViewPlacement = 3;  // not stored: the variable's value stays

  LoadProperties(false);
  EXPECT_EQ(ClipperActivationDelay, 450);
  EXPECT_FALSE(ListenForCtrl);
  EXPECT_FLOAT_EQ(QVTimeMultiplier, 1.5f);
  EXPECT_EQ(JunctionPoint, "MyComputer");
  EXPECT_EQ(QuickViewPlacement, 3);
  // ListenForShift was never stored, so it keeps its default of true.
  EXPECT_TRUE(ListenForShift);
}

TEST_F(PropsTest, SaveDoesNotWriteTheJunction) {
  JunctionPoint = "MyComputer";
  SaveProperties();
  EXPECT_FALSE(ReadRawValue(HKEY_LOCAL_MACHINE, QLEngineKey, "JunctionPoint"));
}

}  // namespace
