// What the registry holds once the options were saved with their defaults.
#pragma once

namespace testsupport {
// Adds a gtest failure for every option of the Properties key that is missing or differs from
// its default (value, size and REG_NONE type).
void ExpectDefaultOptionsInRegistry();
}  // namespace testsupport
