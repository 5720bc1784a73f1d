// The options dialog's conversions between the option variables and its controls. Values from
// the registry are brought into the controls' ranges here, so a control never holds, and Apply
// never stores, anything the dialog could not have chosen.
#pragma once

inline constexpr int DelayMin = 250, DelayMax = 3000, DelayStep = 50, DelayFormDefault = 500;
inline constexpr int SaveCountMin = 1, SaveCountMax = 128, SaveCountFormDefault = 20;
inline constexpr int SaveSizeMin = 1, SaveSizeMax = 128, SaveSizeFormDefault = 2;
inline constexpr int PlacementCount = 5;
inline constexpr int FactorPositions = 21;
// The position Apply would store for 1.0, and the one a NaN shows.
inline constexpr int FactorDefaultPosition = 10;

// Display-time factors by track-bar position, in single precision: a position stored as its
// factor and read back must find the same position.
inline constexpr float QVTimeFactors[FactorPositions] = {
    0.40f, 0.43f, 0.47f, 0.51f, 0.55f, 0.61f, 0.67f, 0.74f, 0.82f, 0.91f, 1.00f,
    1.10f, 1.21f, 1.33f, 1.46f, 1.60f, 1.76f, 1.93f, 2.12f, 2.33f, 2.56f};

int Clamp(int value, int low, int high);
int DelayPosition(int delay);
int SaveCountPosition(int count);
int SaveSizePosition(int size);
// 0-4 select that item; anything else the first.
int PlacementIndex(int placement);
// The first position i of 1-20 whose factor exceeds the value, less one; 20 when none does;
// NaN, which no comparison selects, shows the default.
int FactorPosition(float value);
float FactorAt(int position);
bool SolidBackgroundChecked(int background);

// Tray double-click actions and their radio buttons (control ids); 0 when a value has none.
int DoubleClickRadio(int action);
// The action stored for the checked radios (checked(id) tells whether that radio is checked).
int DoubleClickAction(bool (*checked)(int id, void *context), void *context);
