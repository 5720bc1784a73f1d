/*
 * Pure conversions between option values and dialog controls. Integers are clamped into the
 * up-down ranges, an out-of-range placement becomes 0, and a display-time factor maps to the
 * track-bar position at or just below it. The double-click action and its radio buttons map both
 * ways through a single table.
 */
#include "app/PropsValues.h"

#include <cmath>

#include "app/OptionsDialogRes.h"

namespace {

struct DoubleClickRow {
  int action;
  int radio;
};
// In the order Apply looks at them; "Do nothing" is what is left.
constexpr DoubleClickRow DoubleClickRows[] = {
    {0, TrayIconRB_OpenPropsOnDoubleClick},
    {2, TrayIconRB_PauseOnDoubleClick},
    {1, TrayIconRB_OpenNotesBrowserOnDoubleClick},
    {3, TrayIconRB_PlainTextOnDoubleClick},
    {4, TrayIconRB_DoNothingOnDoubleClick},
};

}  // namespace

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

int DelayPosition(int delay) { return Clamp(delay, DelayMin, DelayMax); }
int SaveCountPosition(int count) { return Clamp(count, SaveCountMin, SaveCountMax); }
int SaveSizePosition(int size) { return Clamp(size, SaveSizeMin, SaveSizeMax); }

int PlacementIndex(int placement) { return placement >= 0 && placement < PlacementCount ? placement : 0; }

int FactorPosition(float value) {
  if (std::isnan(value)) return FactorDefaultPosition;
  for (int i = 1; i < FactorPositions; ++i)
    if (QVTimeFactors[i] > value) return i - 1;
  return FactorPositions - 1;
}

float FactorAt(int position) { return QVTimeFactors[Clamp(position, 0, FactorPositions - 1)]; }

bool SolidBackgroundChecked(int background) { return background == 1; }

int DoubleClickRadio(int action) {
  for (const DoubleClickRow &row : DoubleClickRows)
    if (row.action == action) return row.radio;
  // An action outside the table, such as 7, gives 0, and LoadControls then leaves every radio
  // unchecked.
  return 0;
}

int DoubleClickAction(bool (*checked)(int id, void *context), void *context) {
  for (const DoubleClickRow &row : DoubleClickRows)
    if (row.action != 4 && checked(row.radio, context)) return row.action;
  return 4;
}
